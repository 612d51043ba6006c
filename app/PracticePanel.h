#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PracticeTools;

/** The practice tools' panel, opened from the application menu: the count-in's beats for
    the open piece, the loop-pass trainers (the speed ramp and the part that fades out)
    and the spotlight's depth. Every change reaches the tools at once and is kept.
    Message thread. */
class PracticePanel : public juce::Component
{
public:
    explicit PracticePanel (PracticeTools& tools);

    void resized() override;

    /** Shows the panel in its own window, or brings the open one to the front. */
    static void show (PracticeTools& tools);
    /** Closes the panel's window, if it is open: before the tools it works on go. */
    static void close();

    /** The mix nodes the fade can take: the sections, groups and instruments that play in
        the open piece, as (name, caption) pairs in the catalogue's order. */
    static std::vector<std::pair<juce::String, juce::String>> fadeChoices();

    juce::Slider beats, speedFrom, speedTo, speedStep, fadeStep, spotlightDepth;
    juce::ToggleButton speedOn, fadeOn;
    juce::ComboBox fadeNode;

private:
    void trainersChanged();

    PracticeTools& tools;
    juce::Label beatsLabel, fromLabel, toLabel, stepLabel, nodeLabel, fadeStepLabel, spotlightLabel;
    std::vector<std::pair<juce::String, juce::String>> choices;
};
