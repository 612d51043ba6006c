#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"
#include "../support/PlayerBlocks.h"
#include "../support/ScopedHome.h"

#include <cstdlib>

namespace
{
constexpr double rate = 44100.0;

// A store piece of 8 s with a horn and a keyboard, open in the player, with the manager
// listening to the loader.
struct BookmarkWorld
{
    ScopedHome home;
    InstrumentPlayer* player = InstrumentPlayer::getInstance();
    BookmarksManager* manager = BookmarksManager::getInstance();
    const PieceId id { false, "Test", "Test_Bookmarked_Piece" };

    explicit BookmarkWorld (const char* global = "<GLOBAL/>")
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        player->getEngine().setOfflineRendering (true);
        player->prepare (512, rate);
        GlobalPieceLoader::getInstance()->setEngine (&player->getEngine());

        const auto folder = LibraryPaths::pieceFolder (id);
        folder.getChildFile ("Audio Files").createDirectory();
        for (const char* stem : { "033_horn.wav", "071_piano.wav", "073_reduction.wav" })
            GeneratedPiece::writeWav (folder.getChildFile ("Audio Files").getChildFile (stem), 8 * (juce::int64) rate,
                                      GeneratedPiece::constant (0.1f), 2, 16, rate);
        folder.getChildFile ("QuinMeta.qntb").replaceWithText (juce::String ("<PIECE_DATA>") + global + "</PIECE_DATA>");
        GlobalPieceLoader::getInstance()->openPiece (id);
    }

    ~BookmarkWorld()
    {
        GlobalPieceLoader::getInstance()->closePiece();
        PieceDataManager::getInstance()->getPieceValues().muteKeyboards1 = 0;
        PieceDataManager::getInstance()->getPieceValues().muteKeyboards2 = 0;
        resetMixTree();
    }

    void render (int blocks) { PlayerBlocks::render (blocks); }
    void pump() { PlayerBlocks::pump(); }
};
} // namespace

TEST (BookmarksManager, APieceStartsFromTheTemplateOfItsKeyboardFlags)
{
    BookmarkWorld w ("<GLOBAL><MUTE_KEYBOARDS_1 value=\"1\"/></GLOBAL>");
    EXPECT_TRUE (mixNode ("INSTRUMENT_071").isMute());
    EXPECT_FALSE (mixNode ("SECTION_KEYBOARDS").isMute());
    EXPECT_TRUE (mixNode ("SECTION_REDUCTIONS").isMute());
    EXPECT_FALSE (mixNode ("GROUP_HORNS").isMute());
    // A template was applied, yet there is no current bookmark.
    EXPECT_FALSE (w.manager->isCurrentStored());
    EXPECT_FALSE (w.player->getRangeSlider().isEnabled());
}

TEST (BookmarksManager, ABookmarkCreatedThenAppliedGivesBackTheState)
{
    BookmarkWorld w;
    auto& slider = w.player->getRangeSlider();
    slider.setMinAndMaxValues (0.25, 0.5, juce::sendNotificationSync);
    w.player->toggleLoop();
    mixNode ("GROUP_HORNS").setMute (true);
    w.player->play();
    w.render (100);
    const auto position = w.player->getPosition();
    ASSERT_GT (position, 0);

    const auto folder = GlobalPieceLoader::getInstance()->bookmarkFolder();
    const auto created = w.manager->createBookmarkFile (BookmarksManager::newBookmarkFile (folder, "my_take"));
    EXPECT_TRUE (created.file.existsAsFile());
    EXPECT_TRUE (created.file.getFileName().endsWith ("_my_take.qntb"));
    EXPECT_EQ (created.file.getFileName().length(), 32 + (int) std::strlen ("_my_take.qntb"));
    EXPECT_EQ (w.manager->getCurrentBookmark().name, "my_take");
    EXPECT_EQ (w.manager->listPieceBookmarks(), juce::StringArray ("my_take"));

    // Everything changed, then the bookmark again.
    mixNode ("GROUP_HORNS").setMute (false);
    slider.setMinAndMaxValues (0.0, 1.0, juce::sendNotificationSync);
    w.player->toggleLoop();
    EXPECT_EQ (w.manager->nextPieceBookmark(), ""); // nothing selected yet: no step
    EXPECT_EQ (w.manager->selectPieceBookmark (0), "my_take");
    EXPECT_EQ (w.manager->nextPieceBookmark(), "my_take"); // one bookmark: round to itself
    w.pump();
    w.render (20);

    EXPECT_TRUE (mixNode ("GROUP_HORNS").isMute());
    EXPECT_NEAR (slider.getMinValue(), 0.25, 1.0e-6);
    EXPECT_NEAR (slider.getMaxValue(), 0.5, 1.0e-6);
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_NEAR ((double) w.player->getPosition(), (double) position + 16 * 512, 8.0);
    EXPECT_TRUE (w.manager->isCurrentStored());

    // A name that is not a file name is refused, and nothing becomes current.
    EXPECT_EQ (BookmarksManager::newBookmarkFile (folder, "../../escape"), juce::File());
    EXPECT_EQ (BookmarksManager::newBookmarkFile (folder, juce::String::repeatedString ("n", 300)), juce::File());
    EXPECT_EQ (w.manager->createBookmarkFile (juce::File()).file, juce::File());
    EXPECT_EQ (w.manager->getCurrentBookmark().name, "my_take");

    w.manager->deleteCurrentBookmark();
    EXPECT_FALSE (created.file.exists());
    EXPECT_FALSE (w.manager->isCurrentStored());
    EXPECT_TRUE (w.manager->listPieceBookmarks().isEmpty());
    EXPECT_EQ (w.manager->nextPieceBookmark(), ""); // an empty list: nothing happens
}

// The speed knob lives in the player window, which lends it to the manager: a bookmark
// brings the speed back, and one saved without it leaves the speed as it is.
TEST (BookmarksManager, ABookmarkBringsBackTheSpeed)
{
    BookmarkWorld w;
    int knob = -20;
    juce::Array<int> recalled;
    w.manager->currentSpeed = [&] { return knob; };
    w.manager->recallSpeed = [&] (int percent) { recalled.add (percent); knob = percent; };

    const auto folder = GlobalPieceLoader::getInstance()->bookmarkFolder();
    const auto slow = w.manager->createBookmarkFile (BookmarksManager::newBookmarkFile (folder, "slow"));
    knob = 10;
    w.manager->applyBookmark (slow);
    EXPECT_EQ (recalled, juce::Array<int> (-20));
    EXPECT_EQ (knob, -20);

    // Without the knob lent, nothing of the speed is written, and applying that bookmark
    // leaves the knob alone.
    w.manager->currentSpeed = nullptr;
    const auto plain = w.manager->createBookmarkFile (BookmarksManager::newBookmarkFile (folder, "plain"));
    EXPECT_FALSE (plain.file.loadFileAsString().contains ("SPEED"));
    knob = 15;
    w.manager->applyBookmark (plain);
    EXPECT_EQ (recalled.size(), 1);
    EXPECT_EQ (knob, 15);

    w.manager->recallSpeed = nullptr;
}

TEST (BookmarksManager, ABookmarkThatCannotBeReadWholeLeavesNoCurrentBookmark)
{
    BookmarkWorld w;
    const auto folder = GlobalPieceLoader::getInstance()->bookmarkFolder();
    mixNode ("GROUP_HORNS").setMute (true);

    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file at all
    };
    const Case cases[] = {
        { "missing", nullptr },
        { "no mix", "<BOOKMARK><GLOBAL_STATE POSITION=\"0\" POSITION_MIN=\"0.5\" POSITION_MAX=\"0.75\"/></BOOKMARK>" },
        { "no global state", "<BOOKMARK><INSTRUMENTS_STATE/></BOOKMARK>" },
        { "not XML", "\x01\x02 not a bookmark" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String ("00000000000000000000000000000000_") + c.name + ".qntb");
        if (c.text != nullptr)
            file.replaceWithText (c.text);
        // No piece: applying reopens nothing, so nothing resets the mix meanwhile.
        w.manager->setCurrentBookmark (Bookmark::fromFile (file, PieceId {}));
        w.manager->applyBookmark (Bookmark::fromFile (file, PieceId {}));
        EXPECT_FALSE (w.manager->isCurrentStored()) << c.name;
        EXPECT_EQ (w.manager->getCurrentBookmark().file, juce::File()) << c.name;
    }
    // The part that was there was applied.
    w.pump();
    EXPECT_TRUE (mixNode ("GROUP_HORNS").isMute());
}

TEST (BookmarksManager, SavingABookmarkNamedWithATildeRewritesOnlyItsCopies)
{
    BookmarkWorld w;
    const auto folder = GlobalPieceLoader::getInstance()->bookmarkFolder();
    // JUCE reads a name beginning with "~" as a path of its own, outside any folder; the
    // working folder is where such a path lands when no user has that name.
    const auto cwd = w.home.root.getChildFile ("cwd");
    cwd.createDirectory();
    const auto previous = juce::File::getCurrentWorkingDirectory();
    cwd.setAsCurrentWorkingDirectory();
    CurrentBookmarkList lists;
    lists.createNamedList ("Etudes", false);

    for (const char* name : { "~x.qntb", "~.qntb", "~00000000000000000000000000000000_take.qntb" })
    {
        // Named by text, as a package or a list may name it.
        const juce::File bookmarkFile (folder.getFullPathName() + "/" + name);
        const juce::File stray (cwd.getFullPathName() + "/" + name);
        stray.replaceWithText ("precious");

        const auto bookmark = Bookmark::fromFile (bookmarkFile, w.id);
        EXPECT_TRUE (w.manager->saveBookmark (bookmark)) << name;
        EXPECT_TRUE (bookmarkFile.existsAsFile()) << name;
        EXPECT_EQ (stray.loadFileAsString(), "precious") << name;
        for (const auto& copy : CurrentBookmarkList::findListCopies (name))
            EXPECT_TRUE (copy.isAChildOf (LibraryPaths::bookmarkListsFolder())) << copy.getFullPathName();

        w.manager->deleteBookmark (bookmark, true);
        EXPECT_TRUE (stray.existsAsFile()) << name;
        EXPECT_FALSE (bookmarkFile.exists()) << name;
    }
    previous.setAsCurrentWorkingDirectory();
}

// On a real display (tests/e2e/on-screen.sh): the dialogs as a user answers them, with the
// Return and Escape keys pressed by xdotool.
TEST (BookmarksManagerOnScreen, TheNamingDialogsCreateWhatTheyName)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display";

    BookmarkWorld w;
    Captions::setCurrentLanguage (Captions::english);
    Captions::load();
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (500); };
    auto answer = [&] (const char* key, const juce::String& text) {
        pump();
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        if (text.isNotEmpty())
            window->getTextEditor ("name")->setText (text);
        const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) window->getPeer()->getNativeHandle());
        const auto command = "xdotool windowfocus --sync " + id + " key " + key;
        ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
        pump();
    };

    Bookmark created;
    w.manager->askNewBookmark ([&] (const Bookmark& b) { created = b; });
    answer ("Return", "Intro");
    EXPECT_TRUE (created.file.getFileName().endsWith ("_Intro.qntb"));
    EXPECT_TRUE (created.file.existsAsFile());
    EXPECT_EQ (w.manager->getCurrentBookmark().name, "Intro");

    Bookmark cancelled = created;
    w.manager->askNewBookmark ([&] (const Bookmark& b) { cancelled = b; });
    answer ("Escape", "Never");
    EXPECT_EQ (cancelled.file, juce::File());
    EXPECT_EQ (w.manager->listPieceBookmarks(), juce::StringArray ("Intro"));

    CurrentBookmarkList lists;
    juce::StringArray names;
    for (int i = 0; i < 2; ++i)
    {
        lists.askListName (false, [&] (const juce::String& name) { names.add (name); });
        answer ("Return", {});
    }
    EXPECT_EQ (names, juce::StringArray ({ "my bookmark list", "my bookmark list(2)" }));
    EXPECT_EQ (lists.currentListName(), "my bookmark list(2)");
}
