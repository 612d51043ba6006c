#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "pieces/PieceDataManager.h"
#include "transport/BarNavigator.h"
#include "transport/DeviceSampleRate.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

// A player prepared for a 44.1 kHz device with 512-sample blocks, rendered block by block.
struct Harness
{
    InstrumentPlayer player;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    int blocks = 0;

    explicit Harness (const juce::File& audioFolder)
    {
        InstrumentMapper::getInstance();
        PieceDataManager::getInstance()->getPieceValues().volumeMult = 1.0f;
        DeviceSampleRate::set ((int) rate);
        player.prepare (blockSize, rate);
        player.loadFolder (audioFolder);
    }

    void block()
    {
        player.renderBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
        ++blocks;
    }

    void run (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    float first() const { return buffer.getSample (0, 0); }
    float last() const { return buffer.getSample (0, blockSize - 1); }
    float peak() const { return buffer.getMagnitude (0, blockSize); }
};
} // namespace

TEST (InstrumentPlayer, PlayIsSilentForTwoBlocksThenFadesInOverTen)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    ASSERT_EQ (h.player.getNumTracks(), 1);

    h.player.play();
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
    EXPECT_FALSE (h.player.isPaused());
}

TEST (InstrumentPlayer, ASeekTakesEffectFourBlocksLaterAndIsBackToFullLevelAtFourteen)
{
    GeneratedPiece piece;
    const double scale = 400.0 * blockSize;
    piece.addStem ("001_ramp.wav", 400 * blockSize, GeneratedPiece::ramp (scale), 2, 32);
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    const juce::int64 target = 200 * blockSize;
    h.player.requestSeek (target, false);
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

TEST (InstrumentPlayer, CommandsDuringAFadeAreIgnoredButPlayRestartsIt)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 400 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    // A pause during a seek's fade is ignored: the player keeps playing afterwards.
    h.player.requestSeek (100 * blockSize, false);
    h.block();
    h.player.pause();
    h.player.requestSeek (300 * blockSize, false);
    h.run (20);
    EXPECT_FALSE (h.player.isPaused());
    EXPECT_NEAR ((double) h.player.getPosition(), 117.0 * blockSize, 8.0); // seek done after block k + 3, 17 blocks since

    // Play during a pause's fade restarts the machine with play.
    h.player.pause();
    h.block();
    h.player.play();
    h.run (20);
    EXPECT_FALSE (h.player.isPaused());
    EXPECT_NEAR (h.first(), 0.5f, 1.0e-4f);

    // A plain pause pauses.
    h.player.pause();
    h.run (3);
    EXPECT_TRUE (h.player.isPaused());
    h.run (3);
    EXPECT_EQ (h.peak(), 0.0f);
}

TEST (InstrumentPlayer, TheEndOfTheReferenceTrackStopsAtTheStart)
{
    GeneratedPiece piece;
    piece.addStem ("001_long.wav", 40 * blockSize, GeneratedPiece::constant (0.5f));
    piece.addStem ("002_short.wav", 25 * blockSize, GeneratedPiece::constant (0.25f));
    Harness h (piece.audioFolder());
    ASSERT_EQ (h.player.getLength(), 40 * blockSize);

    h.player.play();
    auto* shortTrack = h.player.getTrack (1)->getLength() == 25 * blockSize ? h.player.getTrack (1) : h.player.getTrack (0);

    int lastLoud = -1;
    for (int i = 0; i < 60; ++i)
    {
        h.block();
        if (h.peak() > 0.0f)
            lastLoud = i;
        if (h.player.getPosition() > 25 * blockSize)
        {
            EXPECT_TRUE (shortTrack->isEnded()) << i;
        }
    }

    EXPECT_TRUE (h.player.isPaused());
    EXPECT_EQ (h.player.getPosition(), 0);
    EXPECT_EQ (h.player.getFadeState(), 0);
    EXPECT_LT (lastLoud, 40);
    EXPECT_EQ (h.peak(), 0.0f);
}

TEST (InstrumentPlayer, WindingJumpsByWindTimesSeventyMillisecondsAndNotDuringAFade)
{
    GeneratedPiece piece;
    piece.addStem ("001_ramp.wav", 2000 * blockSize, GeneratedPiece::ramp (2000.0 * blockSize), 2, 32);
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    h.player.setWind (8);
    const auto before = h.player.getPosition();
    h.player.updateFromTimer();
    h.block();
    h.player.updateFromTimer(); // a fade is running: no second jump
    h.run (3);
    const auto landed = h.player.getPosition();
    const auto jump = (juce::int64) (8 * 0.07 * rate);
    EXPECT_NEAR ((double) landed, (double) (before + jump), 8.0);

    h.run (20);
    EXPECT_NEAR ((double) h.player.getPosition(), (double) (landed + 20 * blockSize), 8.0);

    // Pause stops winding even while a fade runs.
    h.player.updateFromTimer();
    h.block();
    h.player.pause();
    EXPECT_EQ (h.player.getWind(), 0);
}

TEST (InstrumentPlayer, MinusOneHundredDecibelsIsSilentFromThe38thBlock)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 400 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    h.player.setTargetDb (-100.0f);
    h.run (37);
    EXPECT_GT (h.peak(), 0.0f);
    h.block();
    EXPECT_EQ (h.peak(), 0.0f);

    // The master law: +40 on the knob is a gain of 10.
    h.player.setTargetDb (40.0f);
    h.run (200);
    EXPECT_NEAR (h.first(), 5.0f, 1.0e-3f);
}

TEST (InstrumentPlayer, VolumeMultScalesTheOutput)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    Harness h (piece.audioFolder());
    // The factor is taken from the piece's metadata when the folder loads.
    h.player.unload();
    PieceDataManager::getInstance()->getPieceValues().volumeMult = 0.5f;
    h.player.loadFolder (piece.audioFolder());
    h.player.play();
    h.run (20);
    EXPECT_NEAR (h.first(), 0.25f, 1.0e-4f);
    PieceDataManager::getInstance()->getPieceValues().volumeMult = 1.0f;
}

TEST (InstrumentPlayer, LoadingTheSameFolderAgainOnlyEndsTheTracks)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    piece.addStem ("033_b.wav", 200 * blockSize, GeneratedPiece::constant (0.5f));
    piece.audioFolder().getChildFile ("notes.txt").replaceWithText ("not audio");
    Harness h (piece.audioFolder());
    EXPECT_EQ (h.player.getNumTracks(), 2);
    EXPECT_TRUE ((bool) InstrumentMapper::getInstance()->findInstrument ("033")->getParent()->presence.getValue());

    auto* first = h.player.getTrack (0);
    InstrumentMapper::getInstance()->findInstrument ("033")->setMute (true);
    h.player.play();
    h.run (20);

    h.player.loadFolder (piece.audioFolder());
    EXPECT_EQ (h.player.getTrack (0), first);
    EXPECT_TRUE (first->isEnded());
    EXPECT_TRUE (InstrumentMapper::getInstance()->findInstrument ("033")->isMute());

    h.player.unload();
    EXPECT_EQ (h.player.getNumTracks(), 0);
    EXPECT_EQ (h.player.getTimeText(), "00m 00s 00ms");
    EXPECT_FALSE ((bool) InstrumentMapper::getInstance()->findInstrument ("033")->presence.getValue());
}

TEST (InstrumentPlayer, BarsAndLabels)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 600 * blockSize, GeneratedPiece::constant (0.5f));
    const auto bars = juce::parseXML ("<BARS><click sample=\"0\" index=\"1\"/><click sample=\"88200\" index=\"2\"/>"
                                      "<click sample=\"176400\" index=\"3\"/></BARS>");
    BarNavigator::getInstance()->loadBars (bars.get());
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    h.player.nextBar();
    h.run (20);
    EXPECT_NEAR ((double) h.player.getPosition(), 88200.0 + 16 * blockSize, 8.0);
    h.player.updateFromTimer();
    EXPECT_EQ (h.player.getBarText(), "mes. 002");
    EXPECT_EQ (h.player.getTimeText(), InstrumentPlayer::timeText (h.player.getPosition(), 44100));

    // Within 0.7 s of bar 2's start, previous goes to bar 1, which starts at 0 and is not sought.
    h.player.previousBar();
    h.run (20);
    EXPECT_GT (h.player.getPosition(), 88200);

    EXPECT_EQ (InstrumentPlayer::timeText (11025, 44100), "00m 00s 25ms");
    EXPECT_EQ (InstrumentPlayer::timeText (44100 * 125 + 441, 44100), "02m 05s 01ms");
    EXPECT_EQ (InstrumentPlayer::barText (5), "mes. 005");
    EXPECT_EQ (InstrumentPlayer::barText (-1), "mes. 0-1");
    EXPECT_EQ (InstrumentPlayer::barText (1234), "mes. 1234");
    BarNavigator::getInstance()->loadBars (nullptr);
}

TEST (InstrumentPlayer, AFolderWithoutAudioGivesSilence)
{
    GeneratedPiece piece;
    Harness h (piece.audioFolder());
    EXPECT_EQ (h.player.getNumTracks(), 0);
    h.player.play();
    h.run (20);
    EXPECT_EQ (h.peak(), 0.0f);
    EXPECT_EQ (h.player.getPosition(), 0);
}
