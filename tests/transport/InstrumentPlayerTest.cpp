/*
 * Checks the player's seeks, bar steps and status strip by rendering it block by block over stems
 * written to a temporary folder. Rendering moves the position, while updateFromTimer is called by
 * hand to make wind jumps and refresh the strip's texts. Seeks pass through a fade, so positions
 * are read after further blocks. The bar navigator, catalogue and command table are singletons
 * that outlive a test, so the tests put back what they changed in them.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "transport/BarNavigator.h"
#include "audio/PieceSampleRate.h"
#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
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

    // The base receives player before that member is constructed, so its constructor may bind the
    // reference but must not call the player.
    explicit Harness (const juce::File& audioFolder) : BlockHarness<InstrumentPlayer> (player, blockSize)
    {
        // Called only so that the catalogue exists before the player loads its stems; the result
        // is not needed.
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
    // Read before the timer call, because the jump is measured from where the player stood when it
    // was requested.
    const auto before = h.player.getPosition();
    h.player.updateFromTimer();
    h.block();
    h.player.updateFromTimer(); // a fade is running: no second jump
    h.run (3);
    const auto landed = h.player.getPosition();
    const auto jump = (juce::int64) (8 * 0.07 * rate);
    // The jump is about 24696 frames (8 * 0.07 * 44100). The four blocks rendered since then are
    // taken up by the fade and add nothing to the position; a second jump would show as another
    // 24696.
    EXPECT_NEAR ((double) landed, (double) (before + jump), 8.0);

    // Winding is still on, but without timer calls nothing jumps: 20 blocks advance 20 * 512 =
    // 10240 frames.
    h.run (20);
    EXPECT_NEAR ((double) h.player.getPosition(), (double) (landed + 20 * blockSize), 8.0);

    // Pause stops winding even while a fade runs.
    h.player.updateFromTimer();
    // One block lets the fade begin, so that pause is called in the middle of it.
    h.block();
    h.player.pause();
    // Read with no block in between: the wind must be cleared by the call itself, not by later
    // rendering.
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
    // Four of the 20 blocks go to the fade, so playback has moved 16 * 512 = 8192 frames past the
    // bar's start.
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

    // The last field counts hundredths of a second: 11025 frames are 0.25 s and show as 25, and
    // the 441 frames in the next line are 0.01 s and show as 01.
    EXPECT_EQ (InstrumentPlayer::timeText (11025, 44100), "00m 00s 25ms");
    EXPECT_EQ (InstrumentPlayer::timeText (44100 * 125 + 441, 44100), "02m 05s 01ms");
    EXPECT_EQ (InstrumentPlayer::barText (5), "mes. 005");
    // The number is padded on the left to three characters, sign included, so -1 becomes 0-1;
    // longer numbers are not cut.
    EXPECT_EQ (InstrumentPlayer::barText (-1), "mes. 0-1");
    EXPECT_EQ (InstrumentPlayer::barText (1234), "mes. 1234");
    // The navigator is shared, so its bars are cleared for the tests that follow.
    BarNavigator::getInstance()->loadBars (nullptr);
}


// Steps pressed while a step's seek fades each count: four quick presses move four bars,
// whether they come all at once, during the fade out, the silence or the fade in.
TEST (InstrumentPlayer, QuickBarStepsEachMoveOneBar)
{
    GeneratedPiece piece;
    piece.addStem ("001_a.wav", 30 * (juce::int64) rate, GeneratedPiece::constant (0.5f));
    juce::String clicks;
    // Bars of one second each, numbered from 1: index 4 starts at 176400 and carries number 5.
    for (int bar = 0; bar < 25; ++bar)
        clicks << "<click sample=\"" << bar * (int) rate << "\" index=\"" << bar + 1 << "\"/>";
    const auto bars = juce::parseXML ("<BARS>" + clicks + "</BARS>");
    auto* navigator = BarNavigator::getInstance();
    navigator->loadBars (bars.get());
    Harness h (piece.audioFolder());
    h.player.play();
    h.run (20);

    // Both conditions are needed: a step may still be queued before its fade has begun. The limit
    // of 100 blocks keeps a fade that never ends from hanging the test.
    auto settle = [&] {
        for (int i = 0; i < 100 && (h.player.getFadeState() != 0 || h.player.getEngine().hasPendingCommands()); ++i)
            h.block();
    };
    // Blocks rendered between presses; 0 sends all four before any rendering.
    for (int gap : { 0, 1, 2, 3, 5 })
    {
        // Taken anew in each round, since playback has gone on since the last one.
        const int first = navigator->barIndexAt (h.player.getPosition());
        for (int press = 0; press < 4; ++press)
        {
            h.player.nextBar();
            h.run (gap);
        }
        settle();
        const auto forward = h.player.getPosition();
        EXPECT_EQ (navigator->barIndexAt (forward), first + 4) << "gap " << gap;
        // The landing must be near the bar's start, under 12 * 512 = 6144 frames. That is well
        // within 0.7 s (30870 frames), so the first step back leaves this bar instead of
        // restarting it.
        EXPECT_LT (forward - navigator->barStart (first + 4), 12 * blockSize) << "gap " << gap;

        for (int press = 0; press < 4; ++press)
        {
            h.player.previousBar();
            h.run (gap);
        }
        settle();
        const auto back = h.player.getPosition();
        EXPECT_EQ (navigator->barIndexAt (back), first) << "gap " << gap;
        EXPECT_FALSE (h.player.isPaused()) << "gap " << gap;
        h.run (20);
    }
    navigator->loadBars (nullptr);
}

// Mute and solo by key show in the strip, and clear from it.
TEST (InstrumentPlayer, TheStripNamesWhatIsSoloedAndMuted)
{
    GeneratedPiece piece;
    for (auto* stem : { "042_trumpet.wav", "077_violins.wav", "003_flute.wav" })
        piece.addStem (stem, 100 * blockSize, GeneratedPiece::constant (0.1f));
    Harness h (piece.audioFolder());
    auto* catalogue = InstrumentMapper::getInstance();
    // Follows the loading of the stems, so that the catalogue's presence reflects them.
    catalogue->refreshPresence();

    h.player.updateFromTimer();
    EXPECT_EQ (h.player.getMixStatusText(), "");
    // The flag chooses between solo (false) and mute (true), as the expected text below shows.
    catalogue->handleShortcut ('3', false);
    catalogue->handleShortcut ('5', true);
    h.player.updateFromTimer();
    // The strip names the node two levels above the instrument, not the instrument itself.
    auto name = [&] (const char* code) { return catalogue->findInstrument (code)->getParent()->getParent()->displayName.toString(); };
    EXPECT_EQ (h.player.getMixStatusText(), getCaption ("STATUS_SOLO") + " " + name ("042") + juce::String::fromUTF8 (" \xc2\xb7 ")
                                                 + getCaption ("STATUS_MUTED") + " " + name ("077"));
    // Key 0 clears solo and mute separately, so both calls are needed for an empty strip.
    catalogue->handleShortcut ('0', false);
    catalogue->handleShortcut ('0', true);
    h.player.updateFromTimer();
    EXPECT_EQ (h.player.getMixStatusText(), "");
}

// The spotlight shows in the strip: at once when its key is pressed, and with the timer
// when the stage or the mixer sets it.
TEST (InstrumentPlayer, TheStripNamesTheSpotlight)
{
    GeneratedPiece piece;
    for (auto* stem : { "042_trumpet.wav", "077_violins.wav" })
        piece.addStem (stem, 100 * blockSize, GeneratedPiece::constant (0.1f));
    Harness h (piece.audioFolder());
    auto* catalogue = InstrumentMapper::getInstance();
    auto& spotlight = catalogue->getSpotlight();
    // Clears the shared spotlight on every way out of the test, including an exception. Declared
    // after the harness, it runs while the player still exists.
    struct Off
    {
        Spotlight& spotlight;
        ~Off() { spotlight.clear(); }
    } off { spotlight };

    h.player.updateFromTimer();
    EXPECT_EQ (h.player.getMixStatusText(), "");

    auto& keys = *CommandTable::getInstance();
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('3', juce::ModifierKeys::shiftModifier, 0), nullptr));
    keys.keyStateChanged (false, nullptr);
    const auto brasses = catalogue->findNode ("SECTION_BRASSES")->displayName.toString();
    // No timer call comes before this check: the key press alone must have updated the text.
    EXPECT_EQ (h.player.getMixStatusText(), getCaption ("STRIP_SPOTLIGHT").replace ("%s", brasses));

    // Set directly on the spotlight, the change reaches the strip with the next updateFromTimer.
    spotlight.setNode (catalogue->findNode ("GROUP_VIOLINS_I"));
    h.player.updateFromTimer();
    EXPECT_EQ (h.player.getMixStatusText(),
               getCaption ("STRIP_SPOTLIGHT").replace ("%s", catalogue->findNode ("GROUP_VIOLINS_I")->displayName.toString()));

    // Two full strokes of the same key, each with its release, must end with no spotlight,
    // although it stood on a single group before. The state after the first stroke is not checked.
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5', juce::ModifierKeys::shiftModifier, 0), nullptr));
    keys.keyStateChanged (false, nullptr);
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5', juce::ModifierKeys::shiftModifier, 0), nullptr));
    keys.keyStateChanged (false, nullptr);
    EXPECT_EQ (h.player.getMixStatusText(), "");
}
