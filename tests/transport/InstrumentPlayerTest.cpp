#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "transport/BarNavigator.h"
#include "audio/PieceSampleRate.h"
#include "transport/InstrumentPlayer.h"
#include "../support/BlockHarness.h"
#include "../support/GeneratedPiece.h"

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

// A player prepared for a 44.1 kHz device with 512-sample blocks, rendered block by block.
struct Harness : BlockHarness<InstrumentPlayer>
{
    InstrumentPlayer player;

    explicit Harness (const juce::File& audioFolder) : BlockHarness<InstrumentPlayer> (player, blockSize)
    {
        InstrumentMapper::getInstance();
        player.getEngine().setOfflineRendering (true);
        player.prepare (blockSize, rate);
        player.loadFolder (audioFolder);
    }
};
} // namespace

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

    // Within 0.7 s of bar 2's start, previous goes to bar 1, which starts at 0: playback
    // goes on from there.
    h.player.previousBar();
    h.run (20);
    EXPECT_NEAR ((double) h.player.getPosition(), 16.0 * blockSize, 8.0);
    EXPECT_FALSE (h.player.isPaused());

    EXPECT_EQ (InstrumentPlayer::timeText (11025, 44100), "00m 00s 25ms");
    EXPECT_EQ (InstrumentPlayer::timeText (44100 * 125 + 441, 44100), "02m 05s 01ms");
    EXPECT_EQ (InstrumentPlayer::barText (5), "mes. 005");
    EXPECT_EQ (InstrumentPlayer::barText (-1), "mes. 0-1");
    EXPECT_EQ (InstrumentPlayer::barText (1234), "mes. 1234");
    BarNavigator::getInstance()->loadBars (nullptr);
}

