/*
 * Saves a playing session and restores it, checking that the piece, loop range, mute, speed and
 * position come back paused, and that restore opens nothing when the saved file is absent, stale
 * or malformed. SessionWorld writes a small piece into the library, prepares the player and lends
 * the manager a speed knob. The tests then drive the loader, player and mix tree, which are
 * reached through global accessors and keep their state between tests. For that reason the fixture
 * resets the mix at both ends and closes the piece when it goes.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/SessionMemory.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"
#include "../support/PlayerBlocks.h"
#include "../support/ScopedConfigHome.h"
#include "../support/ScopedHome.h"

namespace
{
constexpr double rate = 44100.0;

// A store piece of 8 s with a horn and a trumpet, and the speed knob lent to the manager.
struct SessionWorld
{
    // Members are initialised in the order they are declared, so both scoped folders are in place
    // before the player and manager are fetched. Keep them first.
    ScopedHome home;
    ScopedConfigHome config;
    InstrumentPlayer* player = InstrumentPlayer::getInstance();
    BookmarksManager* manager = BookmarksManager::getInstance();
    const PieceId id { false, "Test", "Test_Remembered_Piece" };
    int knob = 0;
    // Records each percent the manager recalls, so that a test can check how often it happened as
    // well as the value.
    juce::Array<int> recalled;

    SessionWorld()
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        player->getEngine().setOfflineRendering (true);
        player->prepare (512, rate);
        GlobalPieceLoader::getInstance()->setEngine (&player->getEngine());
        const auto folder = LibraryPaths::pieceFolder (id);
        folder.getChildFile ("Audio Files").createDirectory();
        for (const char* stem : { "033_horn.wav", "042_trumpet.wav" })
            GeneratedPiece::writeWav (folder.getChildFile ("Audio Files").getChildFile (stem), 8 * (juce::int64) rate,
                                      GeneratedPiece::constant (0.1f), 2, 16, rate);
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/></PIECE_DATA>");
        // Both callbacks capture this world, which the manager does not know the lifetime of. The
        // destructor must clear them, or a later call would use a dead object.
        manager->currentSpeed = [this] { return knob; };
        manager->recallSpeed = [this] (int percent) { recalled.add (percent); knob = percent; };
    }

    ~SessionWorld()
    {
        manager->currentSpeed = nullptr;
        manager->recallSpeed = nullptr;
        GlobalPieceLoader::getInstance()->closePiece();
        resetMixTree();
    }

    void render (int blocks) { PlayerBlocks::render (blocks); }
    void pump() { PlayerBlocks::pump(); }
};
} // namespace

TEST (SessionMemory, TheNextStartOpensThePieceWhereItWasLeft)
{
    SessionWorld w;
    auto* loader = GlobalPieceLoader::getInstance();
    loader->openPiece (w.id);
    ASSERT_TRUE (loader->isPieceOpen());
    auto& slider = w.player->getRangeSlider();
    // The range, mute and knob are all set away from their starting values, so that a restore that
    // did nothing would be noticed.
    slider.setMinAndMaxValues (0.25, 0.5, juce::sendNotificationSync);
    w.player->toggleLoop();
    mixNode ("GROUP_HORNS").setMute (true);
    w.knob = -12;
    w.player->play();
    w.render (100);
    const auto position = w.player->getPosition();
    ASSERT_GT (position, 0);
    ASSERT_TRUE (SessionMemory::save());
    EXPECT_TRUE (SessionMemory::file().isAChildOf (w.config.root));

    // A fresh start: nothing open, the mix and the knob as a new player has them.
    w.player->pause();
    w.render (20);
    loader->closePiece();
    resetMixTree();
    // The range and knob go back too; left as they were, the checks below would pass without any
    // restore.
    slider.setMinAndMaxValues (0.0, 1.0, juce::sendNotificationSync);
    w.knob = 0;
    ASSERT_TRUE (SessionMemory::restore());
    w.pump();
    w.render (20);

    EXPECT_EQ (loader->getCurrentPiece(), w.id);
    EXPECT_TRUE (mixNode ("GROUP_HORNS").isMute());
    EXPECT_NEAR (slider.getMinValue(), 0.25, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), 0.5, 1.0e-6);
    EXPECT_TRUE (slider.isEnabled());
    // Where it was, paused: a start does not play by itself.
    EXPECT_NEAR ((double) w.player->getPosition(), (double) position, 8.0);
    EXPECT_TRUE (w.player->isPaused());
    // Setting the knob directly does not go through the callback, so exactly one entry means the
    // restore recalled the speed once.
    EXPECT_EQ (w.recalled, juce::Array<int> (-12));
    EXPECT_FALSE (w.manager->isCurrentStored()); // no bookmark of the user's became current
}

TEST (SessionMemory, NothingOpensWhenThereIsNothingToReopen)
{
    SessionWorld w;
    auto* loader = GlobalPieceLoader::getInstance();

    // Quitting with no piece open forgets the last one.
    loader->openPiece (w.id);
    ASSERT_TRUE (loader->isPieceOpen());
    ASSERT_TRUE (SessionMemory::save());
    loader->closePiece();
    // With no piece open, save returns false and also removes the file written two steps earlier,
    // which leaves restore nothing to read.
    EXPECT_FALSE (SessionMemory::save());
    EXPECT_FALSE (SessionMemory::file().exists());
    EXPECT_FALSE (SessionMemory::restore());
    EXPECT_FALSE (loader->isPieceOpen());

    // The piece was deleted since.
    loader->openPiece (w.id);
    ASSERT_TRUE (loader->isPieceOpen());
    ASSERT_TRUE (SessionMemory::save());
    loader->closePiece();
    const auto folder = LibraryPaths::pieceFolder (w.id);
    const auto moved = folder.getSiblingFile ("elsewhere");
    ASSERT_TRUE (folder.moveFileTo (moved));
    EXPECT_FALSE (SessionMemory::restore());
    EXPECT_FALSE (loader->isPieceOpen());
    ASSERT_TRUE (moved.moveFileTo (folder));

    // A file that is not a bookmark, or names a piece outside the library.
    for (const char* text : { "not xml at all", "<BOOKMARK PIECE_NAME=\"../../x\" COMPOSER_NAME=\"..\" IS_USER=\"0\"/>" })
    {
        // The second text is well-formed XML with the expected kind of attributes, so it must be
        // refused for the names it holds and not for its syntax.
        SessionMemory::file().replaceWithText (text);
        EXPECT_FALSE (SessionMemory::restore()) << text;
        EXPECT_FALSE (loader->isPieceOpen()) << text;
    }
}
