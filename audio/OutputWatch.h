#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Tells whether the sound output really plays. A device that never asks for a block
    hears nothing; one that asks far faster than its sample rate (ALSA's null device, a
    driver that does not wait) hears nothing either and keeps the audio thread spinning.

    The audio thread counts the samples each block asks for (one relaxed atomic add); the
    device's start sets the rate from whichever thread starts it; the message thread looks
    every so often and gets a verdict over the time since it last looked.
*/
class OutputWatch
{
public:
    enum class Verdict
    {
        /** Too soon to tell, or no device running. */
        unknown,
        playing,
        /** No block was asked for. */
        silent,
        /** Blocks came faster than maxPace times the sample rate. */
        racing
    };

    /** Audio thread, every block. */
    void countBlock (int numSamples) noexcept { samples.fetch_add (numSamples, std::memory_order_relaxed); }

    /** The device started (rate > 0) or stopped (0). Any thread. */
    void deviceStarted (double sampleRate) noexcept;

    /** Message thread: the verdict over the time since the device started or since the last
        verdict, once at least windowSeconds have passed (unknown before that). */
    Verdict check (double nowSeconds);

    static constexpr double windowSeconds = 2.0;
    static constexpr double maxPace = 4.0;

private:
    std::atomic<juce::int64> samples { 0 };
    std::atomic<double> rate { 0.0 };
    std::atomic<int> starts { 0 };
    int seenStarts = 0;
    double windowStart = -1.0;
    juce::int64 samplesAtWindowStart = 0;
};
