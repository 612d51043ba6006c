#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The clicks that count a musician in before the music starts: a number of beats, each
    as long as the bar about to play divided by the beats (stretched by the speed), the
    first one accented; the music starts one beat after the last click.

    Positions count output frames of the device: a schedule is started at the frame of its
    first click, and the engine asks, block by block, for the clicks that fall in the
    block and for the frame where the music starts. The click is a short decaying tone
    synthesised once in prepare, its peak at clickPeakDb. Audio thread, except prepare;
    nothing is allocated after prepare.
*/
class CountIn
{
public:
    /** Draws the two clicks at the device's rate. */
    void prepare (double sampleRate);

    /** A count-in of beats clicks, beatFrames apart, from firstClick on. */
    void start (juce::int64 firstClick, double beatFrames, int beats) noexcept;
    void cancel() noexcept { active = false; }
    bool isActive() const noexcept { return active; }

    /** The frame of click index (0 to beats - 1); with index == beats, the music's start. */
    juce::int64 clickFrame (int index) const noexcept;
    juce::int64 getMusicStart() const noexcept { return clickFrame (beats); }
    int getBeats() const noexcept { return beats; }

    /** The beat heard at frame (1 to beats) while counting, 0 before the first click. */
    int beatAt (juce::int64 frame) const noexcept;

    /** Adds the clicks sounding in frames [firstFrame, firstFrame + numSamples) to the two
        first channels of the buffer from startSample on. */
    void addClicks (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::int64 firstFrame) const noexcept;

    /** The length of one beat in output frames: the bar's length in piece samples divided
        by the beats, converted to the device's rate and stretched by the tempo factor
        (1 at the recording's own speed, 0.8 at 80 %). */
    static double beatFrames (juce::int64 barSamples, int beats, double pieceRate, double deviceRate, double tempo) noexcept;

    static constexpr int minBeats = 1;
    static constexpr int maxBeats = 12;
    static constexpr int defaultBeats = 4;
    static constexpr float clickPeakDb = -12.0f;
    static constexpr double clickSeconds = 0.04;
    static constexpr double clickHz = 1000.0;
    static constexpr double accentHz = 1500.0;
    /** The bar a piece without a bar map counts in with, and a bar outside the bounds. */
    static constexpr double defaultBarSeconds = 2.0;
    static constexpr double minBarSeconds = 0.25, maxBarSeconds = 20.0;

private:
    std::vector<float> click, accent;
    juce::int64 first = 0;
    double beatLength = 0.0;
    int beats = 0;
    bool active = false;
};
