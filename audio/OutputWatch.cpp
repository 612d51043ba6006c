/*
 * Compares a running count of samples with the time between two checks, beginning afresh whenever
 * the start counter has moved or no rate is set.
 */
#include "audio/OutputWatch.h"

void OutputWatch::deviceStarted (double sampleRate) noexcept
{
    rate.store (sampleRate > 0.0 ? sampleRate : 0.0);
    // Counted on a stop as well, so that a restart at the same rate still ends the old window.
    starts.fetch_add (1);
}

OutputWatch::Verdict OutputWatch::check (double nowSeconds)
{
    const double currentRate = rate.load();
    const int currentStarts = starts.load();
    const auto counted = samples.load (std::memory_order_relaxed);

    // A new start, or none running: the window begins again.
    if (currentStarts != seenStarts || currentRate <= 0.0 || windowStart < 0.0)
    {
        seenStarts = currentStarts;
        windowStart = nowSeconds;
        samplesAtWindowStart = counted;
        return Verdict::unknown;
    }

    const double elapsed = nowSeconds - windowStart;
    if (elapsed < windowSeconds)
        return Verdict::unknown;

    const auto asked = counted - samplesAtWindowStart;
    windowStart = nowSeconds;
    samplesAtWindowStart = counted;

    if (asked <= 0)
        return Verdict::silent;
    // At 48000 Hz over 2 seconds, more than 384000 samples is racing.
    if ((double) asked > maxPace * currentRate * elapsed)
        return Verdict::racing;
    return Verdict::playing;
}
