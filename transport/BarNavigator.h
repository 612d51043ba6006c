#pragma once

#include <juce_events/juce_events.h>

#include <vector>

/** The bar map of the open piece: where each bar begins (in samples at the piece's rate,
    as the tracks count them) and the number printed in the score for it.

    Positions are used as stored; the operations expect bars in ascending order and scan
    them as they are. A load with bars sends a change message. Message thread.
*/
class BarNavigator : public juce::ChangeBroadcaster
{
public:
    struct BarEntry
    {
        juce::int64 start = 0;
        int number = 0;
    };

    BarNavigator() = default;
    ~BarNavigator() override;

    static BarNavigator* getInstance();
    static void deleteInstance();

    /** Replaces the bars with the children of a "BARS" element (any tag counts); none
        empties the list. */
    void loadBars (const juce::XmlElement* barsElement);
    std::unique_ptr<juce::XmlElement> createBarsXml() const;

    int getNumBars() const noexcept { return (int) bars.size(); }
    int barNumberAt (int index) const noexcept;
    juce::int64 barStart (int index) const noexcept;
    int barIndexAt (juce::int64 position) const noexcept;
    /** The index of the first bar whose printed number is at least number (the last bar
        when none is); −1 when the list is empty. For bar numbers the user types. */
    int barIndexOfNumber (int number) const noexcept;
    int barNumberAtPosition (juce::int64 position) const noexcept;
    /** The start of the bar that holds the position 0.7 s earlier (at the piece's rate). */
    juce::int64 previousBarStart (juce::int64 position) const noexcept;
    /** The first bar that starts more than one sample after the position, or -1. */
    juce::int64 nextBarStart (juce::int64 position) const noexcept;

    const std::vector<BarEntry>& getBars() const noexcept { return bars; }

    static constexpr double previousBarBacktrackSeconds = 0.7;
    /** The largest bar position read from a file, either way (2^40 samples). */
    static constexpr juce::int64 maxBarPosition = (juce::int64) 1 << 40;

private:
    static BarNavigator* instance;
    std::vector<BarEntry> bars;

    JUCE_DECLARE_NON_COPYABLE (BarNavigator)
};
