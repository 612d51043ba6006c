/*
 * Renders generated stems through an AudioRenderChain block by block, without an audio device. One
 * test checks that at normal speed the output is the plain sum of the stems, the other that a
 * speed change alters how many player blocks go into an output block. Both prepare the chain
 * before loading the folder and then call play, after which render drives the whole path.
 */
#include <gtest/gtest.h>

#include "app/AudioRenderChain.h"
#include "audio/InstrumentMapper.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"

namespace
{
constexpr int blockSize = 512;

// Each stem has its own frequency and each channel its own phase, so a missing stem, swapped
// channels or a shifted frame changes the sum.
float stemValue (int stem, int channel, juce::int64 frame)
{
    return 0.2f * (float) std::sin (0.003 * (double) frame * (stem + 1) + channel);
}
} // namespace

TEST (AudioRenderChain, ARenderEqualsTheSumOfTheStemsOutsideTheFades)
{
    GeneratedPiece piece;
    // 20 blocks longer than the 100 rendered, so the end of the piece stays out of the
    // measurement.
    const juce::int64 frames = 120 * blockSize;
    const char* names[] = { "001_a.wav", "033_b.wav", "077_c.wav" };
    for (int stem = 0; stem < 3; ++stem)
        piece.addStem (names[stem], frames, [stem] (int channel, juce::int64 frame) { return stemValue (stem, channel, frame); }, 2, 32);

    InstrumentMapper::getInstance();
    InstrumentPlayer player;
    AudioRenderChain chain (player);
    chain.prepare (blockSize, 44100.0);
    player.loadFolder (piece.audioFolder());
    ASSERT_EQ (player.getNumTracks(), 3);

    juce::AudioBuffer<float> block (2, blockSize);
    player.play();
    float worst = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        chain.render (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        if (b < 3)
        {
            EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f) << b; // two silent blocks, one block of delay
            continue;
        }
        if (b < 13)
            continue; // the fade-in

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                // The piece starts three blocks late: output block 13 is compared with frames 5120
                // to 5631.
                const auto frame = (juce::int64) (b - 3) * blockSize + i;
                float expected = 0.0f;
                for (int stem = 0; stem < 3; ++stem)
                    expected += stemValue (stem, channel, frame);
                worst = std::max (worst, std::abs (block.getSample (channel, i) - expected));
            }
    }
    EXPECT_LT (worst, 1.0e-5f);
    EXPECT_EQ (chain.getPlayerBlocksRendered(), 100);
}

TEST (AudioRenderChain, SpeedRequestsFromTheKnobReachTheStretcher)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 2000 * blockSize, [] (int, juce::int64 frame) { return 0.3f * (float) std::sin (0.0627 * (double) frame); });

    InstrumentMapper::getInstance();
    InstrumentPlayer player;
    AudioRenderChain chain (player);
    chain.prepare (blockSize, 44100.0);
    player.loadFolder (piece.audioFolder());
    juce::AudioBuffer<float> block (2, blockSize);
    player.play();

    chain.setTempoPercent (20);
    chain.requestStretching (20);
    // These blocks let the stretcher take over before counting begins.
    for (int b = 0; b < 30; ++b)
        chain.render (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    ASSERT_TRUE (chain.getStretcher()->isActive());

    const auto before = chain.getPlayerBlocksRendered();
    for (int b = 0; b < 500; ++b)
        chain.render (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    // Speed +20 takes 1.2 player blocks for each output block, about 600 over 500 renders; the
    // tolerance of 0.02 allows 10 either way.
    EXPECT_NEAR ((double) (chain.getPlayerBlocksRendered() - before) / 500.0, 1.2, 0.02);
}
