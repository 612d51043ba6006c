/*
 * Runs TempoStretcher one block at a time and checks both its output and how much input it asks
 * for. Each round follows the same order: put blocks in while needsInput says so, take one out
 * with getBlock, then let applySwitchFade shape it. Switching between pass-through and stretching
 * takes nine such rounds, one fading out, seven silent and one fading in, and the tests count
 * rounds to land in the right phase.
 */
#include <gtest/gtest.h>

#include "audio/TempoStretcher.h"

#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

// Feeds the stretcher from a continuous sine, one player block at a time, as the render
// chain does, and keeps what it delivers.
struct Driver
{
    TempoStretcher stretcher { rate, blockSize };
    // Serves as input and output in turn: after deviceBlock it holds what was heard, and the next
    // round overwrites it if input is needed.
    juce::AudioBuffer<float> block { 2, blockSize };
    double phase = 0.0, frequency = 440.0;
    juce::int64 playerBlocks = 0;
    float level = 0.5f;

    void deviceBlock()
    {
        // The number of passes depends on the tempo: above 100 % some rounds take an extra block,
        // below it some take none. Hence playerBlocks divided by the rounds gives the tempo
        // factor.
        while (stretcher.needsInput (blockSize))
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float v = level * (float) std::sin (phase);
                // The phase carries on from block to block, so the input has no jumps that would
                // add zero crossings or clicks.
                phase += juce::MathConstants<double>::twoPi * frequency / rate;
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }
            stretcher.putBlock (block, 0, blockSize);
            ++playerBlocks;
        }
        stretcher.getBlock (block, 0, blockSize);
        stretcher.applySwitchFade (block, 0, blockSize);
    }

    float peak() const { return block.getMagnitude (0, blockSize); }
};

// Counts upward zero crossings to estimate the dominant frequency of a block run.
double frequencyOf (const std::vector<float>& samples)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++crossings;
    // A sine crosses upward once per cycle, so crossings per second are its frequency. For 600
    // blocks, 307200 samples or about 6.97 s, 440 Hz gives about 3065 crossings.
    return crossings * rate / (double) samples.size();
}
} // namespace

TEST (TempoStretcher, PassThroughDelaysByExactlyOneBlock)
{
    TempoStretcher stretcher (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < 5; ++b)
    {
        ASSERT_TRUE (stretcher.needsInput (blockSize));
        for (int i = 0; i < blockSize; ++i)
        {
            // Each sample holds its own frame number, small enough for a float to hold exactly, so
            // a shift by one frame shows. The negated right channel tells the two channels apart.
            block.setSample (0, i, (float) (b * blockSize + i));
            block.setSample (1, i, -(float) (b * blockSize + i));
        }
        stretcher.putBlock (block, 0, blockSize);
        ASSERT_FALSE (stretcher.needsInput (blockSize));
        stretcher.getBlock (block, 0, blockSize);
        stretcher.applySwitchFade (block, 0, blockSize);

        for (int i = 0; i < blockSize; i += 101)
        {
            // The first block out is silence; after that, block 2 at sample 101 must hold 512 +
            // 101 = 613.
            const float expected = b == 0 ? 0.0f : (float) ((b - 1) * blockSize + i);
            EXPECT_EQ (block.getSample (0, i), expected) << b << " " << i;
            EXPECT_EQ (block.getSample (1, i), -expected) << b << " " << i;
        }
    }
}

TEST (TempoStretcher, SwitchingToStretchingFadesOutWaitsSevenBlocksAndFadesIn)
{
    Driver d;
    // Gets past the silent first block of pass-through, so there is sound to fade out.
    for (int i = 0; i < 4; ++i)
        d.deviceBlock();

    d.stretcher.setTempoPercent (5);
    d.deviceBlock();
    // Two samples are added up because the sine may be close to zero at one of them.
    EXPECT_GT (std::abs (d.block.getSample (0, 10)) + std::abs (d.block.getSample (0, 20)), 0.0f);
    EXPECT_NEAR (d.block.getSample (0, blockSize - 1), 0.0f, 0.01f);
    EXPECT_TRUE (d.stretcher.isActive());

    for (int i = 0; i < 7; ++i)
    {
        d.deviceBlock();
        EXPECT_EQ (d.peak(), 0.0f) << i;
    }
    d.deviceBlock();
    EXPECT_LT (std::abs (d.block.getSample (0, 0)), 0.01f);
    EXPECT_GT (d.peak(), 0.1f);
    EXPECT_EQ (d.stretcher.getFadeState(), 0);

    // Stretched from then on, at factor 1.05.
    const auto startBlocks = d.playerBlocks;
    for (int i = 0; i < 400; ++i)
        d.deviceBlock();
    // At 1.05, 400 rounds take about 420 blocks; the tolerance allows 8 either way.
    EXPECT_NEAR ((double) (d.playerBlocks - startBlocks) / 400.0, 1.05, 0.02);
}

TEST (TempoStretcher, TheStretchedLengthFollowsTheTempoAndThePitchStays)
{
    for (int percent : { 20, -33, 33 })
    {
        Driver d;
        d.stretcher.setTempoPercent (percent);
        d.stretcher.requestStretching (percent);
        // Twenty rounds get the nine-block switch over before anything is counted.
        for (int i = 0; i < 20; ++i)
            d.deviceBlock();

        const auto startBlocks = d.playerBlocks;
        std::vector<float> heard;
        for (int i = 0; i < 600; ++i)
        {
            d.deviceBlock();
            heard.insert (heard.end(), d.block.getReadPointer (0), d.block.getReadPointer (0) + blockSize);
        }
        EXPECT_NEAR ((double) (d.playerBlocks - startBlocks) / 600.0, 1.0 + percent / 100.0, 0.02) << percent;
        // Playing the input faster without stretching would move the pitch too, at 33 % from 440
        // to about 585 Hz.
        EXPECT_NEAR (frequencyOf (heard), 440.0, 5.0) << percent;
    }
}

TEST (TempoStretcher, BackInsideFourPercentKeepsStretchingUntilReleased)
{
    Driver d;
    d.stretcher.setTempoPercent (10);
    for (int i = 0; i < 20; ++i)
        d.deviceBlock();
    ASSERT_TRUE (d.stretcher.isActive());

    // 3 % alone would not need stretching, but a tempo change without a release leaves the
    // stretcher active.
    d.stretcher.setTempoPercent (3);
    for (int i = 0; i < 5; ++i)
        d.deviceBlock();
    EXPECT_TRUE (d.stretcher.isActive());

    // Let go at 3 (the knob snaps to 0): the nine-block switch back to pass-through.
    d.stretcher.setTempoPercent (0);
    d.stretcher.requestStretching (0);
    d.deviceBlock();
    EXPECT_NEAR (d.block.getSample (0, blockSize - 1), 0.0f, 0.01f);
    for (int i = 0; i < 7; ++i)
    {
        d.deviceBlock();
        EXPECT_EQ (d.peak(), 0.0f) << i;
    }
    d.deviceBlock();
    // Checked after the ninth block, the one that fades the pass-through sound in.
    EXPECT_FALSE (d.stretcher.isActive());
    EXPECT_GT (d.peak(), 0.1f);
}

TEST (TempoStretcher, ReleasingDuringTheSilentPhaseRestartsTheSwitch)
{
    Driver d;
    d.stretcher.setTempoPercent (8);
    d.deviceBlock();   // fade-out
    d.deviceBlock();   // first silent block
    d.deviceBlock();
    // State 2 is the silent phase, here with two of its seven blocks played.
    ASSERT_EQ (d.stretcher.getFadeState(), 2);

    // Knob changes while stretching is active do not restart anything...
    d.stretcher.setTempoPercent (9);
    EXPECT_EQ (d.stretcher.getFadeState(), 2);

    // ...but letting go within ±5 does: a fade-out block, seven silent, a fade-in.
    d.stretcher.setTempoPercent (0);
    d.stretcher.requestStretching (0);
    // The state goes back to 1 in the call itself, before another block is rendered.
    EXPECT_EQ (d.stretcher.getFadeState(), 1);
    d.deviceBlock();
    EXPECT_NEAR (d.block.getSample (0, blockSize - 1), 0.0f, 0.01f);
    // All seven silent blocks are played again; the two from the interrupted switch do not count.
    for (int i = 0; i < 7; ++i)
    {
        d.deviceBlock();
        EXPECT_EQ (d.peak(), 0.0f) << i;
    }
    d.deviceBlock();
    EXPECT_FALSE (d.stretcher.isActive());
}
