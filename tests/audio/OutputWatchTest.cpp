#include <gtest/gtest.h>

#include "audio/OutputWatch.h"

// The verdict over a device's pace, with the clock and the blocks driven by hand.
TEST (OutputWatch, APacedOutputPlaysASilentOrRacingOneDoesNot)
{
    struct Case
    {
        const char* name;
        double rate;
        double samplesPerSecond; // what the device asks for
        OutputWatch::Verdict verdict;
    };
    const Case cases[] = {
        { "a device at its pace", 48000.0, 48000.0, OutputWatch::Verdict::playing },
        { "a slow one", 44100.0, 30000.0, OutputWatch::Verdict::playing },
        { "a device that never asks", 44100.0, 0.0, OutputWatch::Verdict::silent },
        { "the null device", 44100.0, 44100.0 * 300.0, OutputWatch::Verdict::racing },
        { "just within the pace allowed", 96000.0, 96000.0 * 3.9, OutputWatch::Verdict::playing },
    };
    for (const auto& c : cases)
    {
        OutputWatch watch;
        double now = 10.0;
        EXPECT_EQ (watch.check (now), OutputWatch::Verdict::unknown) << c.name; // no device yet
        watch.deviceStarted (c.rate);
        EXPECT_EQ (watch.check (now), OutputWatch::Verdict::unknown) << c.name;

        // Blocks of 512 every tenth of a second's worth, for three seconds.
        double owed = 0.0;
        OutputWatch::Verdict last = OutputWatch::Verdict::unknown;
        for (int tick = 1; tick <= 30; ++tick)
        {
            now += 0.1;
            owed += c.samplesPerSecond * 0.1;
            for (; owed >= 512.0; owed -= 512.0)
                watch.countBlock (512);
            const auto verdict = watch.check (now);
            if (tick < 20)
            {
                EXPECT_EQ (verdict, OutputWatch::Verdict::unknown) << c.name << " at " << tick; // within the window
            }
            if (verdict != OutputWatch::Verdict::unknown)
                last = verdict;
        }
        EXPECT_EQ (last, c.verdict) << c.name;
    }

    // A restart (a new device, or the same again) begins a new window; a stopped one tells
    // nothing.
    OutputWatch watch;
    watch.deviceStarted (44100.0);
    watch.check (0.0);
    watch.countBlock (44100 * 100);
    watch.deviceStarted (44100.0);
    EXPECT_EQ (watch.check (1.0), OutputWatch::Verdict::unknown);
    watch.countBlock (44100 * 2);
    EXPECT_EQ (watch.check (3.1), OutputWatch::Verdict::playing);
    watch.deviceStarted (0.0);
    EXPECT_EQ (watch.check (10.0), OutputWatch::Verdict::unknown);
    EXPECT_EQ (watch.check (20.0), OutputWatch::Verdict::unknown);
}
