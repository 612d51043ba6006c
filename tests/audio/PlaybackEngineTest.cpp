#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "audio/InstrumentMapper.h"
#include "audio/PieceSampleRate.h"
#include "audio/PlaybackEngine.h"
#include "../support/BlockHarness.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

// An engine prepared for a 44.1 kHz device with 512-sample blocks, rendered block by block.
struct Harness : BlockHarness<PlaybackEngine>
{
    PlaybackEngine engine;

    explicit Harness (const juce::File& audioFolder) : BlockHarness<PlaybackEngine> (engine, blockSize)
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        engine.setOfflineRendering (true);
        engine.prepare (blockSize, rate);
        engine.loadFolder (audioFolder, {});
    }
};
} // namespace

TEST (PlaybackEngine, PlayIsSilentForTwoBlocksThenFadesInOverTen)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    ASSERT_EQ (h.engine.getNumTracks(), 1);

    h.engine.play();
    h.block();
    EXPECT_EQ (h.peak(), 0.0f);
    h.block();
    EXPECT_EQ (h.peak(), 0.0f);

    for (int step = 0; step < 10; ++step)
    {
        h.block();
        EXPECT_NEAR (h.first(), 0.5f * 0.1f * (float) step, 1.0e-3f) << step;
        EXPECT_NEAR (h.last(), 0.5f * 0.1f * (float) (step + 1), 2.0e-3f) << step;
    }
    h.block();
    EXPECT_NEAR (h.first(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (h.last(), 0.5f, 1.0e-4f);
    EXPECT_FALSE (h.engine.isPaused());
}

TEST (PlaybackEngine, ASeekTakesEffectFourBlocksLaterAndIsBackToFullLevelAtFourteen)
{
    GeneratedPiece piece;
    const double scale = 400.0 * blockSize;
    piece.addStem ("001_ramp.wav", 400 * blockSize, GeneratedPiece::ramp (scale), 2, 32);
    Harness h (piece.audioFolder());
    h.engine.play();
    h.run (20);

    const juce::int64 target = 200 * blockSize;
    h.engine.requestSeek (target, false);
    const int k = h.blocks;
    h.block(); // block k fades the old position out
    EXPECT_GT (h.first(), 0.0f);
    EXPECT_NEAR (h.last(), 0.0f, 1.0e-4f);
    for (int i = 1; i <= 3; ++i)
    {
        h.block();
        EXPECT_EQ (h.peak(), 0.0f) << "block k + " << i;
    }

    h.block(); // block k + 4 plays from the target, fading in from 0 to 0.1
    EXPECT_EQ (h.blocks, k + 5);
    EXPECT_NEAR (h.last() / 0.1f, (float) ((double) (target + blockSize - 1) / scale), 1.0e-3f);
    h.run (9);
    EXPECT_LT (h.last(), (float) ((double) (target + 10 * blockSize) / scale));
    h.block(); // block k + 14: full level again
    EXPECT_NEAR (h.first(), (float) ((double) (target + 10 * blockSize) / scale), 1.0e-4f);
}

TEST (PlaybackEngine, CommandsDuringAFadeAreIgnoredButPlayRestartsIt)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 400 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    h.engine.play();
    h.run (20);

    // A pause during a seek's fade is ignored: the player keeps playing afterwards.
    h.engine.requestSeek (100 * blockSize, false);
    h.block();
    h.engine.pause();
    h.engine.requestSeek (300 * blockSize, false);
    h.run (20);
    EXPECT_FALSE (h.engine.isPaused());
    EXPECT_NEAR ((double) h.engine.getPosition(), 117.0 * blockSize, 8.0); // seek done after block k + 3, 17 blocks since

    // Play during a pause's fade restarts the machine with play.
    h.engine.pause();
    h.block();
    h.engine.play();
    h.run (20);
    EXPECT_FALSE (h.engine.isPaused());
    EXPECT_NEAR (h.first(), 0.5f, 1.0e-4f);

    // A plain pause pauses.
    h.engine.pause();
    h.run (3);
    EXPECT_TRUE (h.engine.isPaused());
    h.run (3);
    EXPECT_EQ (h.peak(), 0.0f);
}

TEST (PlaybackEngine, TheEndOfTheReferenceTrackStopsAtTheStart)
{
    GeneratedPiece piece;
    piece.addStem ("001_long.wav", 40 * blockSize, GeneratedPiece::constant (0.5f));
    piece.addStem ("002_short.wav", 25 * blockSize, GeneratedPiece::constant (0.25f));
    Harness h (piece.audioFolder());
    ASSERT_EQ (h.engine.getLength(), 40 * blockSize);

    h.engine.play();
    auto* shortTrack = h.engine.getTrack (1)->getLength() == 25 * blockSize ? h.engine.getTrack (1) : h.engine.getTrack (0);

    int lastLoud = -1;
    for (int i = 0; i < 60; ++i)
    {
        h.block();
        if (h.peak() > 0.0f)
            lastLoud = i;
        if (h.engine.getPosition() > 25 * blockSize)
        {
            EXPECT_TRUE (shortTrack->isEnded()) << i;
        }
    }

    EXPECT_TRUE (h.engine.isPaused());
    EXPECT_EQ (h.engine.getPosition(), 0);
    EXPECT_EQ (h.engine.getFadeState(), 0);
    EXPECT_LT (lastLoud, 40);
    EXPECT_EQ (h.peak(), 0.0f);
}

TEST (PlaybackEngine, MinusOneHundredDecibelsIsSilentFromThe38thBlock)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 400 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    h.engine.play();
    h.run (20);

    h.engine.setTargetDb (-100.0f);
    h.run (37);
    EXPECT_GT (h.peak(), 0.0f);
    h.block();
    EXPECT_EQ (h.peak(), 0.0f);

    // The master law: +40 on the knob is a gain of 10; the output never leaves ±1.
    h.engine.setTargetDb (40.0f);
    h.run (200);
    EXPECT_EQ (h.first(), 1.0f);
}

TEST (PlaybackEngine, VolumeMultScalesTheOutput)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    // The factor comes with the piece when the folder loads; one out of bounds plays at 1.
    for (auto [factor, heard] : { std::pair { 0.5f, 0.25f }, { 1.0e6f, 0.5f }, { -1.0f, 0.5f },
                                  { std::numeric_limits<float>::infinity(), 0.5f }, { std::nanf (""), 0.5f } })
    {
        h.engine.unload();
        h.engine.loadFolder (piece.audioFolder(), { 1, factor, -1.0f });
        h.engine.play();
        h.run (20);
        EXPECT_NEAR (h.first(), heard, 1.0e-4f) << factor;
    }
}

TEST (PlaybackEngine, LoadingTheSameFolderAgainOnlyEndsTheTracks)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    piece.addStem ("033_b.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    piece.audioFolder().getChildFile ("notes.txt").replaceWithText ("not audio");
    Harness h (piece.audioFolder());
    EXPECT_EQ (h.engine.getNumTracks(), 2);
    EXPECT_TRUE ((bool) InstrumentMapper::getInstance()->findInstrument ("033")->getParent()->presence.getValue());

    auto* first = h.engine.getTrack (0);
    InstrumentMapper::getInstance()->findInstrument ("033")->setMute (true);
    h.engine.play();
    h.run (20);

    h.engine.loadFolder (piece.audioFolder(), {});
    EXPECT_EQ (h.engine.getTrack (0), first);
    EXPECT_TRUE (first->isEnded());
    EXPECT_TRUE (InstrumentMapper::getInstance()->findInstrument ("033")->isMute());

    h.engine.unload();
    EXPECT_EQ (h.engine.getNumTracks(), 0);
    EXPECT_FALSE ((bool) InstrumentMapper::getInstance()->findInstrument ("033")->presence.getValue());
}

TEST (PlaybackEngine, AFolderWithoutAudioGivesSilence)
{
    GeneratedPiece piece;
    Harness h (piece.audioFolder());
    EXPECT_EQ (h.engine.getNumTracks(), 0);
    h.engine.play();
    h.run (20);
    EXPECT_EQ (h.peak(), 0.0f);
    EXPECT_EQ (h.engine.getPosition(), 0);
}

// The mix tree keeps its state from piece to piece: the tracks of the next piece play at
// their instruments' volumes, mutes and solos from their first block, not at 1 until a
// volume moves. Each case sets the tree while the first piece plays, then opens a second
// with the same instruments and measures its level after the fade-in: 0.5 from the piccolo
// (001), 0.125 from the horn (033).
TEST (PlaybackEngine, ANewPiecesTracksPlayAtTheMixTreesState)
{
    GeneratedPiece first, second;
    for (auto* piece : { &first, &second })
    {
        piece->addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
        piece->addStem ("033_b.wav", 200 * blockSize, GeneratedPiece::constant (0.125f));
    }
    const auto db = [] (float decibels) { return std::pow (10.0f, decibels / 20.0f); };

    struct Case
    {
        const char* what;
        std::function<void (AudioController& piccolo)> set;
        float heard;
    };
    const Case cases[] = {
        { "nothing changed", [] (AudioController&) {}, 0.625f },
        { "the piccolo at -12 dB", [] (AudioController& piccolo) { piccolo.volume = -12.0; }, 0.5f * db (-12.0f) + 0.125f },
        { "its group at -6 dB, its section at -6 dB",
          [] (AudioController& piccolo) {
              piccolo.getParent()->volume = -6.0;
              piccolo.getParent()->getParent()->volume = -6.0;
          },
          0.5f * db (-12.0f) + 0.125f },
        { "the piccolo silent", [] (AudioController& piccolo) { piccolo.volume = -60.0; }, 0.125f },
        { "the piccolo muted", [] (AudioController& piccolo) { piccolo.setMute (true); }, 0.125f },
        { "the piccolo soloed", [] (AudioController& piccolo) { piccolo.setSolo (true); }, 0.5f },
        { "the piccolo soloed at -6 dB",
          [] (AudioController& piccolo) {
              piccolo.setSolo (true);
              piccolo.volume = -6.0;
          },
          0.5f * db (-6.0f) },
    };
    for (const auto& c : cases)
    {
        Harness h (first.audioFolder());
        ASSERT_EQ (h.engine.getNumTracks(), 2);
        h.engine.play();
        h.run (20);
        ASSERT_NEAR (h.first(), 0.625f, 1.0e-4f) << c.what;
        c.set (*InstrumentMapper::getInstance()->findInstrument ("001"));

        h.engine.loadFolder (second.audioFolder(), {});
        ASSERT_EQ (h.engine.getNumTracks(), 2);
        h.engine.play();
        h.run (20);
        EXPECT_NEAR (h.first(), c.heard, 1.0e-4f) << c.what;
        EXPECT_NEAR (h.buffer.getRMSLevel (0, 0, blockSize), c.heard, 1.0e-4f) << c.what;
        EXPECT_NEAR (h.buffer.getRMSLevel (1, 0, blockSize), c.heard, 1.0e-4f) << c.what;
        h.engine.unload();
    }
    resetMixTree();
}

namespace
{
float stemValue (int stem, int channel, juce::int64 frame)
{
    return 0.2f * (float) std::sin (0.003 * (double) frame * (stem + 1) + channel);
}
} // namespace

TEST (PlaybackEngineDevice, ARenderEqualsTheSumOfTheStemsOutsideTheFades)
{
    GeneratedPiece piece;
    const juce::int64 frames = 120 * blockSize;
    const char* names[] = { "001_a.wav", "033_b.wav", "077_c.wav" };
    for (int stem = 0; stem < 3; ++stem)
        piece.addStem (names[stem], frames, [stem] (int channel, juce::int64 frame) { return stemValue (stem, channel, frame); }, 2, 32);

    InstrumentMapper::getInstance();
    resetMixTree();
    PlaybackEngine engine;
    engine.setOfflineRendering (true);
    engine.prepare (blockSize, 44100.0);
    engine.loadFolder (piece.audioFolder(), {});
    ASSERT_EQ (engine.getNumTracks(), 3);

    juce::AudioBuffer<float> block (2, blockSize);
    engine.play();
    float worst = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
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
                const auto frame = (juce::int64) (b - 3) * blockSize + i;
                float expected = 0.0f;
                for (int stem = 0; stem < 3; ++stem)
                    expected += stemValue (stem, channel, frame);
                worst = std::max (worst, std::abs (block.getSample (channel, i) - expected));
            }
    }
    EXPECT_LT (worst, 1.0e-5f);
    EXPECT_EQ (engine.getPlayerBlocksRendered(), 100);
}

TEST (PlaybackEngineDevice, SpeedRequestsFromTheKnobReachTheStretcher)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 2000 * blockSize, [] (int, juce::int64 frame) { return 0.3f * (float) std::sin (0.0627 * (double) frame); });

    InstrumentMapper::getInstance();
    resetMixTree();
    PlaybackEngine engine;
    engine.setOfflineRendering (true);
    engine.prepare (blockSize, 44100.0);
    engine.loadFolder (piece.audioFolder(), {});
    juce::AudioBuffer<float> block (2, blockSize);
    engine.play();

    engine.setTempoPercent (20);
    engine.requestStretching (20);
    for (int b = 0; b < 30; ++b)
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    ASSERT_TRUE (engine.getStretcher()->isActive());

    const auto before = engine.getPlayerBlocksRendered();
    for (int b = 0; b < 500; ++b)
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    EXPECT_NEAR ((double) (engine.getPlayerBlocksRendered() - before) / 500.0, 1.2, 0.02);
}

//==============================================================================
// Loops. The stem's samples name their frame (frame / scale), so each block tells where
// playback is.
namespace
{
struct LoopCase
{
    const char* name;
    double lower, upper;
};

/** Plays a 200-block ramp with the loop on and returns the frame heard at the start of
    each block (−1 for silent blocks). */
std::vector<double> playLooped (const LoopCase& loop, int blocks)
{
    GeneratedPiece piece;
    const double frames = 200.0 * blockSize;
    piece.addStem ("001_ramp.wav", (juce::int64) frames, GeneratedPiece::ramp (frames), 2, 32);
    Harness h (piece.audioFolder());
    h.engine.setLoopRange (loop.lower, loop.upper);
    h.engine.setLoopEnabled (true);
    h.engine.play();

    // Only blocks played at full level, outside every fade, name their frame.
    std::vector<double> heard;
    for (int b = 0; b < blocks; ++b)
    {
        const bool idleBefore = h.engine.getFadeState() == 0;
        h.block();
        const bool full = idleBefore && h.engine.getFadeState() == 0 && h.peak() > 0.0f;
        heard.push_back (full ? (double) h.buffer.getSample (0, blockSize - 1) * frames : -1.0);
    }
    return heard;
}
} // namespace

TEST (PlaybackEngineLoop, LoopsFromTheFirstBarAndToTheEndGoRound)
{
    const LoopCase cases[] = {
        { "from the start", 0.0, 0.25 },
        { "to the end", 0.75, 1.0 },
        { "the whole piece", 0.0, 1.0 },
        { "in the middle", 0.25, 0.5 },
    };

    for (const auto& loop : cases)
    {
        const auto heard = playLooped (loop, 600);
        const double frames = 200.0 * blockSize;

        // Playback keeps going, and every block heard at full level lies inside the loop.
        int audible = 0, wraps = 0;
        double previous = -1.0;
        for (double frame : heard)
        {
            if (frame < 0.0)
                continue;
            ++audible;
            EXPECT_GE (frame, loop.lower * frames - 1.0) << loop.name;
            EXPECT_LE (frame, loop.upper * frames + 2.0 * blockSize) << loop.name;
            if (previous >= 0.0 && frame < previous)
                ++wraps;
            previous = frame;
        }
        EXPECT_GT (audible, 300) << loop.name;
        EXPECT_GE (wraps, 2) << loop.name;
    }
}

TEST (PlaybackEngineLoop, ADragOutsideTheLoopSuspendsItUntilPlaybackIsInsideAgain)
{
    GeneratedPiece piece;
    const double frames = 400.0 * blockSize;
    piece.addStem ("001_ramp.wav", (juce::int64) frames, GeneratedPiece::ramp (frames), 2, 32);
    Harness h (piece.audioFolder());
    h.engine.setLoopRange (0.25, 0.5);
    h.engine.setLoopEnabled (true);
    h.engine.play();
    h.run (40);
    ASSERT_TRUE (h.engine.isRangeActive());

    // What the player does for a drag of its position slider that ends at a proportion.
    auto dragTo = [&] (double proportion) {
        h.engine.setLoopHeld (true);
        h.engine.suspendLoop();
        h.engine.requestSeek ((juce::int64) (proportion * frames), false);
        h.run (2);
        h.engine.setLoopHeld (false);
    };

    // The user drags the position slider past the loop's end and lets go there.
    dragTo (0.75);
    h.run (60);

    // The piece plays on past the loop: it is not pulled back.
    EXPECT_GT ((double) h.engine.getPosition(), 0.75 * frames + 40.0 * blockSize);
    EXPECT_FALSE (h.engine.isRangeActive());

    // A drag back before the loop: playback enters the range and the loop holds again.
    dragTo (0.2);
    h.run (300);
    EXPECT_TRUE (h.engine.isRangeActive());
    EXPECT_GE ((double) h.engine.getPosition(), 0.25 * frames - 1.0);
    EXPECT_LE ((double) h.engine.getPosition(), 0.5 * frames + 2.0 * blockSize);
}

//==============================================================================
// Devices. The engine must give the same music whatever the device's rate and block size,
// and whether or not the blocks are the size it announced.
namespace
{
float toneAt (int stem, int channel, double seconds)
{
    return 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 * (stem + 1)) * seconds + channel);
}

struct Device
{
    double rate;
    int blockSize;
    bool varying; // a new random size every block, from 1 to 3 times the announced one and a few huge ones
};

/** Renders three stems written at fileRate on the device and returns the largest
    difference from their sum, outside the start's silence and fades. */
float worstDifferenceFromTheStemSum (const Device& device, double fileRate)
{
    GeneratedPiece piece;
    const double seconds = 3.0;
    const char* names[] = { "001_a.wav", "033_b.wav", "077_c.wav" };
    for (int stem = 0; stem < 3; ++stem)
        piece.addStem (names[stem], (juce::int64) (seconds * fileRate),
                       [stem, fileRate] (int channel, juce::int64 frame) { return toneAt (stem, channel, (double) frame / fileRate); },
                       2, 32, fileRate);

    InstrumentMapper::getInstance();
    resetMixTree();
    PlaybackEngine engine;
    engine.setOfflineRendering (true);
    engine.prepare (device.blockSize, device.rate);
    engine.loadFolder (piece.audioFolder(), {});
    engine.play();

    std::mt19937 random (1234);
    juce::AudioBuffer<float> block (2, 20000);
    std::vector<float> out[2];
    std::vector<int> sizes;
    while ((double) out[0].size() < (seconds - 0.5) * device.rate)
    {
        int n = device.blockSize;
        if (device.varying)
        {
            // Now and then exactly three times the announced size (a ring of three blocks
            // used to spin there), or far more than the engine renders whole.
            const auto pick = random() % 50;
            n = pick == 0 ? 10000 + (int) (random() % 10000)
                : pick < 8 ? 3 * device.blockSize
                           : 1 + (int) (random() % (unsigned) (3 * device.blockSize));
        }
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, n));
        sizes.push_back (n);
        for (int channel = 0; channel < 2; ++channel)
            out[channel].insert (out[channel].end(), block.getReadPointer (channel), block.getReadPointer (channel) + n);
    }

    // Player blocks have the device's sizes (pieces of at most the largest block the
    // engine renders whole): two silent ones, then the tracks start, fading in over ten.
    // The pass-through delays them by one announced block.
    std::vector<int> playerBlocks;
    for (int n : sizes)
        for (int done = 0; done < n; done += engine.getMaxBlockSize())
            playerBlocks.push_back (juce::jmin (engine.getMaxBlockSize(), n - done));
    juce::int64 start = device.blockSize, settled = device.blockSize;
    for (size_t i = 0; i < 12 && i < playerBlocks.size(); ++i)
    {
        if (i < 2)
            start += playerBlocks[i];
        settled += playerBlocks[i];
    }

    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (size_t k = (size_t) settled; k < out[channel].size(); ++k)
        {
            const double t = (double) ((juce::int64) k - start) / device.rate;
            float expected = 0.0f;
            for (int stem = 0; stem < 3; ++stem)
                expected += toneAt (stem, channel, t);
            worst = std::max (worst, std::abs (out[channel][k] - expected));
        }
    return worst;
}
} // namespace

TEST (PlaybackEngineDevice, EveryRateAndBlockSizeGivesTheSumOfTheStems)
{
    std::vector<Device> devices;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int size : { 64, 256, 512, 1024 })
            devices.push_back ({ rate, size, false });
        devices.push_back ({ rate, 256, true });
    }

    for (const auto& device : devices)
    {
        // Stems at the device's own rate play exactly; at 44.1 kHz on another device the
        // resampler works, within a small tolerance.
        EXPECT_LT (worstDifferenceFromTheStemSum (device, device.rate), 1.0e-5f)
            << device.rate << " Hz, " << device.blockSize << (device.varying ? " varying" : "");
        if (device.rate != 44100.0)
        {
            EXPECT_LT (worstDifferenceFromTheStemSum (device, 44100.0), 2.0e-2f)
                << "resampled to " << device.rate << " Hz, " << device.blockSize << (device.varying ? " varying" : "");
        }
    }
}

TEST (PlaybackEngineDevice, ReleaseAndPrepareKeepThePieceAtItsPlace)
{
    GeneratedPiece piece;
    const double frames = 400.0 * blockSize;
    piece.addStem ("001_ramp.wav", (juce::int64) frames, GeneratedPiece::ramp (frames), 2, 32);
    Harness h (piece.audioFolder());
    h.engine.play();
    h.run (100);
    const double seconds = (double) h.engine.getPosition() / rate;

    // Another device: 48 kHz with 256-sample blocks. The piece goes on from where it was,
    // and its position still counts the piece's samples.
    const auto position = h.engine.getPosition();
    h.engine.release();
    h.engine.prepare (256, 48000.0);
    EXPECT_EQ (h.engine.getNumTracks(), 1);
    EXPECT_EQ (h.engine.getPosition(), position);

    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 20; ++i)
        h.engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, 256));
    EXPECT_FALSE (h.engine.isPaused());
    EXPECT_GT (block.getMagnitude (0, 256), 0.0f);
    const double heardSeconds = (double) block.getSample (0, 255) * frames / rate;
    EXPECT_NEAR (heardSeconds, seconds + 20.0 * 256.0 / 48000.0, 0.02);
}

//==============================================================================
// Device rates. A piece counts in its own samples on every device: a start at a bar and a
// loop over bars land on the same samples of a 44.1 kHz piece at 44.1, 48 and 96 kHz.
namespace
{
struct Heard
{
    std::vector<double> frames; // the piece frame at the end of each block at full level
    int wraps = 0;
    double lowest = 1.0e12, highest = -1.0, worstLag = 0.0;
};

Heard listen (PlaybackEngine& engine, BlockHarness<PlaybackEngine>& h, double scale, int blocks)
{
    Heard heard;
    for (int b = 0; b < blocks; ++b)
    {
        const bool idleBefore = engine.getFadeState() == 0;
        h.block();
        if (! (idleBefore && engine.getFadeState() == 0 && h.peak() > 0.0f))
            continue;

        const double frame = (double) h.last() * scale;
        if (! heard.frames.empty() && frame < heard.frames.back())
            ++heard.wraps;
        heard.frames.push_back (frame);
        heard.lowest = std::min (heard.lowest, frame);
        heard.highest = std::max (heard.highest, frame);
        // What is heard is what the position says, up to the resampler's delay.
        heard.worstLag = std::max (heard.worstLag, std::abs ((double) engine.getPosition() - frame));
    }
    return heard;
}
} // namespace

TEST (PlaybackEngineDevice, BarStartsAndLoopsLandOnTheSamePieceSamplesAtEveryDeviceRate)
{
    constexpr juce::int64 bar = 44100; // one-second bars of a 44.1 kHz piece
    const double frames = 8.0 * (double) bar;
    GeneratedPiece piece;
    piece.addStem ("001_ramp.wav", (juce::int64) frames, GeneratedPiece::ramp (frames), 2, 32);

    for (double deviceRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (deviceRate) + " Hz device");
        // The resampler delays by a few samples; a block of the device, in piece samples.
        const double tolerance = 16.0, blockFrames = blockSize * 44100.0 / deviceRate;

        InstrumentMapper::getInstance();
        resetMixTree();
        PlaybackEngine engine;
        engine.setOfflineRendering (true);
        engine.prepare (blockSize, deviceRate);
        engine.loadFolder (piece.audioFolder(), {});
        BlockHarness<PlaybackEngine> h (engine, blockSize);
        EXPECT_EQ (engine.getLength(), (juce::int64) frames);
        EXPECT_EQ (engine.getPieceSampleRate(), 44100.0);
        EXPECT_NEAR (engine.getDurationSeconds(), 8.0, 1.0e-9);

        // A start at bar 3, sought the way the render tool and the bar buttons seek: the
        // first block at full level plays the bar's samples, a few blocks in.
        engine.requestSeek (3 * bar, true, true);
        for (int i = 0; i < 8; ++i)
            h.block();
        EXPECT_EQ (engine.getPosition(), 3 * bar);
        engine.play();
        const auto start = listen (engine, h, frames, 40);
        ASSERT_FALSE (start.frames.empty());
        EXPECT_GE (start.frames.front(), 3.0 * (double) bar);
        EXPECT_LE (start.frames.front(), 3.0 * (double) bar + 16.0 * blockFrames);
        EXPECT_LT (start.worstLag, tolerance);

        // A loop over bars 2 and 3, played for three passes and more: every pass plays
        // those bars from their first sample to the last block before bar 4.
        engine.setLoopRange (2.0 * (double) bar / frames, 4.0 * (double) bar / frames);
        engine.setLoopEnabled (true);
        engine.play();
        const auto loop = listen (engine, h, frames, (int) (7.0 * deviceRate / blockSize));
        EXPECT_GE (loop.wraps, 3);
        EXPECT_GE (loop.lowest, 2.0 * (double) bar - tolerance);
        EXPECT_LE (loop.lowest, 2.0 * (double) bar + 16.0 * blockFrames);
        EXPECT_GE (loop.highest, 4.0 * (double) bar - 3.0 * blockFrames);
        EXPECT_LE (loop.highest, 4.0 * (double) bar + blockFrames + tolerance);
        EXPECT_LT (loop.worstLag, tolerance);
        engine.unload();
    }
}

// Bar steps that come during a seek's fades move its target: four quick steps land on
// the fourth target on every device, and a step during a pause's fade is ignored.
TEST (PlaybackEngineDevice, QuickStepsMoveTheSeekTargetOnEveryDevice)
{
    const double fileRate = 44100.0;
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", (juce::int64) (12 * fileRate), GeneratedPiece::constant (0.25f), 2, 16, fileRate);

    const Device devices[] = { { 44100.0, 64, false }, { 48000.0, 512, false }, { 96000.0, 2048, false },
                               { 22050.0, 256, false }, { 44100.0, 4096, false } };
    for (const auto& device : devices)
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        PlaybackEngine engine;
        engine.setOfflineRendering (true);
        engine.prepare (device.blockSize, device.rate);
        engine.loadFolder (piece.audioFolder(), {});
        juce::AudioBuffer<float> block (2, device.blockSize);
        auto render = [&] (int blocks) {
            for (int i = 0; i < blocks; ++i)
                engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, device.blockSize));
        };
        auto settle = [&] {
            for (int i = 0; i < 200 && (engine.getFadeState() != 0 || engine.hasPendingCommands()); ++i)
                render (1);
        };
        const auto name = juce::String (device.rate) + " Hz, " + juce::String (device.blockSize);

        engine.play();
        render (20);
        settle();
        for (int gap : { 0, 1, 2 })
        {
            const auto base = engine.getPosition();
            for (int step = 1; step <= 4; ++step)
            {
                engine.requestStep (base + step * (juce::int64) fileRate / 2, false);
                render (gap);
            }
            settle();
            // Past the fourth target by what played since: the silence and the fade-in,
            // some sixteen device blocks.
            const auto landed = engine.getPosition() - (base + 2 * (juce::int64) fileRate);
            EXPECT_GE (landed, 0) << name << ", gap " << gap;
            EXPECT_LT (landed, (juce::int64) (16.0 * device.blockSize * fileRate / device.rate) + 1) << name << ", gap " << gap;
        }

        engine.pause();
        render (1);
        const auto before = engine.getPosition();
        engine.requestStep (before + (juce::int64) fileRate, false);
        settle();
        render (4);
        EXPECT_TRUE (engine.isPaused()) << name;
        EXPECT_LT (engine.getPosition() - before, (juce::int64) (0.25 * fileRate)) << name;
    }
}

//==============================================================================
// Every device rate the player accepts, 8 to 384 kHz, beyond SoundTouch's 192 kHz too: a
// 440 Hz tone of a 44.1 kHz piece plays at its pitch, and at +20 % it plays 1.2 times
// as fast, still at 440 Hz.
namespace
{
struct Passage
{
    double hertz = 0.0, rms = 0.0;
    bool finite = true;
    juce::int64 frames = 0;
};

/** Renders about that many seconds of device blocks and measures the left channel. */
Passage listenTo (PlaybackEngine& engine, double deviceRate, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> left;
    Passage heard;
    while ((double) left.size() < seconds * deviceRate)
    {
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                heard.finite = heard.finite && std::isfinite (block.getSample (channel, i));
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    int crossings = 0;
    double energy = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        crossings += i > 0 && left[i - 1] < 0.0f && left[i] >= 0.0f ? 1 : 0;
        energy += (double) left[i] * left[i];
    }
    heard.frames = (juce::int64) left.size();
    heard.hertz = crossings * deviceRate / (double) left.size();
    heard.rms = std::sqrt (energy / (double) left.size());
    return heard;
}

class PlaybackEngineRate : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (PlaybackEngineRate, PlaysAndStretchesAtThePiecesPitch)
{
    const double deviceRate = GetParam();
    constexpr double tone = 440.0, level = 0.3;
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", (juce::int64) (8 * rate), [] (int, juce::int64 frame) {
        return (float) (level * std::sin (juce::MathConstants<double>::twoPi * tone * (double) frame / rate));
    }, 1, 32);

    InstrumentMapper::getInstance();
    resetMixTree();
    PlaybackEngine engine;
    engine.setOfflineRendering (true);
    engine.prepare (blockSize, deviceRate);
    engine.loadFolder (piece.audioFolder(), {});
    ASSERT_EQ (engine.getNumTracks(), 1);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto* stretcher = engine.getStretcher();
    auto settle = [&] (auto&& settling) {
        for (int i = 0; i < 1000 && (i < 2 || settling()); ++i)
            engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    };

    // The pass-through, after play's fade-in: the tone as recorded.
    engine.play();
    settle ([&] { return engine.getFadeState() != 0; });
    const auto plain = listenTo (engine, deviceRate, 1.0);
    EXPECT_TRUE (plain.finite);
    EXPECT_NEAR (plain.hertz, tone, 0.005 * tone);
    EXPECT_NEAR (plain.rms, level / std::sqrt (2.0), 0.005);

    // +20 %: the switch's fades, then SoundTouch fills before the measure starts.
    engine.setTempoPercent (20);
    engine.requestStretching (20);
    settle ([&] { return ! stretcher->isActive() || stretcher->getFadeState() != 0; });
    ASSERT_TRUE (stretcher->isActive());
    listenTo (engine, deviceRate, 0.3);

    // The piece samples read per output frame, counting what waits in SoundTouch's queues
    // at both ends of the measure.
    const auto positionBefore = engine.getPosition();
    const auto queuedBefore = stretcher->framesBeforeNextInput();
    const auto fast = listenTo (engine, deviceRate, 3.0);
    const auto read = (double) (engine.getPosition() - positionBefore) * deviceRate / rate;
    const auto out = (double) (fast.frames + stretcher->framesBeforeNextInput() - queuedBefore);
    EXPECT_TRUE (fast.finite);
    EXPECT_NEAR (read / out, 1.2, 0.01);
    EXPECT_NEAR (fast.hertz, tone, 0.02 * tone);
    EXPECT_NEAR (fast.rms, level / std::sqrt (2.0), 0.02);
}

INSTANTIATE_TEST_SUITE_P (AcceptedDeviceRates, PlaybackEngineRate,
                          ::testing::Values (8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 176400.0, 192000.0,
                                             192001.0, 256000.0, 352800.0, 384000.0),
                          [] (const ::testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });
