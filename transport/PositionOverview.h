#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/PlaybackEngine.h"
#include "transport/OverviewBuilder.h"

#include <functional>
#include <memory>
#include <vector>

class BarNavigator;

/** The waveform overview over the position bar: the outline of what plays now (each
    stem's 10 ms peaks times the gain the mix gives it at this moment, so a muted section
    leaves the picture at once), the bar lines with their numbers where they fit, and the
    loop range shaded. The outline fills in while OverviewBuilder reads the stems.

    A click seeks to the start of the bar under the pointer (to the point itself in a piece
    without bars); a drag sets the loop range to the whole bars it covers. Message thread. */
class PositionOverview : public juce::Component,
                         private juce::Timer
{
public:
    explicit PositionOverview (PlaybackEngine& engine);
    ~PositionOverview() override;

    /** The engine loaded a piece: its stems' outlines are made (or read from the cache). */
    void pieceLoaded();
    void pieceUnloaded();

    /** A click: the position to go to. */
    std::function<void (juce::int64 position)> onSeek;
    /** A drag: the loop from the start of bar from to the start of bar to (indices; to may
        be the number of bars, the end of the piece). */
    std::function<void (int from, int to)> onLoopDrag;

    //==============================================================================
    /** The piece position under x in a bar of width. */
    static juce::int64 positionAt (int x, int width, juce::int64 length) noexcept;
    /** What a click at x seeks to: the start of the bar there, or the point itself when
        the piece has no bars. */
    static juce::int64 clickTarget (int x, int width, juce::int64 length, const BarNavigator& bars);
    /** The loop a drag from x0 to x1 (either way) asks for: every bar it touches. */
    static std::pair<int, int> dragRange (int x0, int x1, int width, juce::int64 length, const BarNavigator& bars);

    /** The mix's outline per pixel column, left and right, 0 to 1 (for tests). */
    const std::vector<float>& getColumnsLeft() const noexcept { return mixLeft; }
    const std::vector<float>& getColumnsRight() const noexcept { return mixRight; }
    int getNumStems() const noexcept { return (int) stems.size(); }
    bool isComplete() const noexcept { return builder != nullptr && builder->isFinished() && pending() == 0; }
    const OverviewBuilder* getBuilder() const noexcept { return builder.get(); }
    /** Collects the stems made so far and follows the mix (the timer does it). */
    void update();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int timerPeriodMs = 70;
    static constexpr int dragThresholdPixels = 4;

private:
    void timerCallback() override { update(); }
    int pending() const noexcept { return expectedStems - (int) stems.size(); }
    /** Each stem's peaks per pixel column, made again when the width or the stems change. */
    void makeColumns();
    /** The gain every stem plays at now; true when one changed. */
    bool readGains();
    void mixColumns();

    PlaybackEngine& engine;
    std::unique_ptr<OverviewBuilder> builder;
    int expectedStems = 0;
    std::vector<std::shared_ptr<const WaveOverview::Stem>> stems;
    /** Per stem, per column: left and right peaks, 0 to 255. */
    std::vector<std::vector<std::uint8_t>> columns;
    std::vector<float> gains, mixLeft, mixRight;
    int dragStartX = -1;
    bool dragging = false;
    std::pair<int, int> dragShown { -1, -1 };
};
