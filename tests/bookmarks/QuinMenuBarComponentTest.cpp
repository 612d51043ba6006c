/*
 * Drives the bookmark menu bar without a window: a test builds the menu, feeds item ids, key
 * presses or row button messages to the bar, then checks the menu text, the tab, the dialogs asked
 * and the files on disk. BarWorld prepares the player, writes a generated piece and creates the
 * bar. The bookmark manager, the list holder and the piece loader are shared singletons, so
 * BarWorld empties them before and after a test. A test has to call open() before it creates
 * bookmarks, because their folder comes from the open piece.
 */
#include <gtest/gtest.h>

#include "localisation/CommandTable.h"

#include "../support/MenuText.h"

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarkDescriptionComponent.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "bookmarks/QuinMenuBarComponent.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedHome.h"
#include "../support/ScriptedDialogs.h"

namespace
{
// A store piece open in the player, the bar on top of it, and the dialogs answered by the test.
struct BarWorld
{
    // Members are built in this order and destroyed in reverse, so the home and the dialogs are in
    // place before the getInstance() calls below and outlast the bar.
    ScopedHome home;
    ScriptedDialogs dialogs;
    // Borrowed pointers to process-wide instances. What a test leaves in them would reach the next
    // test, hence the clearing in the constructor and destructor.
    InstrumentPlayer* player = InstrumentPlayer::getInstance();
    BookmarksManager* manager = BookmarksManager::getInstance();
    CurrentBookmarkList* lists = CurrentBookmarkList::getInstance();
    const PieceId id { false, "Test", "Test_Bookmarked_Piece" };
    std::unique_ptr<QuinMenuBarComponent> bar;

    BarWorld()
    {
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
        // Called only for its effect; the returned instance is not used here.
        InstrumentMapper::getInstance();
        player->getEngine().setOfflineRendering (true);
        player->prepare (512, 44100.0);
        // The loader gets the engine before it is asked to close or open anything.
        GlobalPieceLoader::getInstance()->setEngine (&player->getEngine());
        // Nothing left over from elsewhere: no piece, no list, no bookmark.
        GlobalPieceLoader::getInstance()->closePiece();
        lists->loadList (juce::File());
        manager->clearCurrentBookmark();

        // Written into the folder derived from id, so that open() finds the piece there later.
        // Nothing is opened yet, which lets the first test see the bar without a piece.
        GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), 4 * 44100, "033_horn", true);

        // Created last, so the bar starts from the emptied singletons and the loaded captions.
        bar = std::make_unique<QuinMenuBarComponent>();
        bar->setBounds (0, 0, 954, 22);
    }

    ~BarWorld()
    {
        // The bar goes first, so it is no longer there when the piece is closed and the list and
        // bookmark are cleared. The home is still in place, since members are destroyed after this
        // body.
        bar.reset();
        GlobalPieceLoader::getInstance()->closePiece();
        lists->loadList (juce::File());
        manager->clearCurrentBookmark();
    }

    // Opens the piece and then runs the message loop, so that messages posted by the opening are
    // handled before the test looks. Calling it again reopens the same piece, which the tab test
    // uses as a change of piece.
    void open()
    {
        GlobalPieceLoader::getInstance()->openPiece (id);
        pump();
    }

    // Creates a bookmark file in the open piece's folder. The new bookmark also becomes the
    // current one, which several tests rely on; those that need none current clear it afterwards.
    Bookmark bookmark (const juce::String& name)
    {
        return manager->createBookmarkFile (BookmarksManager::newBookmarkFile (GlobalPieceLoader::getInstance()->bookmarkFolder(), name));
    }

    // Dispatches messages for about 20 ms. Static, so it needs no BarWorld object.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    bool key (int code, int modifiers = 0)
    {
        // Pressed and released, as a user types it.
        auto* commands = CommandTable::getInstance();
        // The result tells whether the key was consumed, which is how the tests tell an enabled
        // shortcut from a disabled one. The bar is passed as the component the key came from.
        const bool taken = commands->keyPressed (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0), bar.get());
        commands->keyStateChanged (false, bar.get());
        return taken;
    }

    juce::String tab() const { return bar->bookmarkTab.getButtonText(); }
    juce::Colour tabColour() const { return bar->bookmarkTab.findColour (juce::TextButton::textColourOffId); }
    juce::String arrows() const
    {
        // A pair counts only when both its buttons are visible. Two visible pairs would give
        // "listpiece", so a comparison with "list" also rules out the other pair. isVisible()
        // reads the component's own flag, so no window is needed.
        return juce::String (bar->listPrevious.isVisible() && bar->listNext.isVisible() ? "list" : "")
               + (bar->piecePrevious.isVisible() && bar->pieceNext.isVisible() ? "piece" : "");
    }
};

} // namespace

TEST (QuinMenuBar, WithNothingOpenOnlyTheListCommandsAreOffered)
{
    BarWorld w;
    // The number in brackets is the item id that onBookmarkMenuResult() takes, and "(off)" marks a
    // disabled item. "Load Bookmark List" shows 0 because it is the parent of a submenu: the lists
    // below it carry the ids.
    EXPECT_EQ (describeMenu (w.bar->buildBookmarkMenu()),
               "[1] Create New Bookmark List <Ctrl+Shift+N>\n"
               "[0] Load Bookmark List (off)\n"
               "[5] Import Bookmark List...\n"
               "[4] Export Current Bookmark List... <Ctrl+Shift+E> (off)\n"
               "[2] Save Current Bookmark List as... <Ctrl+Shift+S> (off)\n"
               "[3] Delete Current Bookmark List <Ctrl+Shift+Backspace> (off)\n"
               "---\n"
               "[6] Create Bookmark <Ctrl+N> (off)\n"
               "[7] Delete Current Bookmark <Ctrl+Backspace> (off)\n"
               "[8] Overwrite Current Bookmark <Ctrl+S> (off)\n"
               "[9] Save Current Bookmark to Bookmark List <Ctrl+L> (off)\n"
               "---");
    EXPECT_EQ (w.tab(), "Bookmarks");
    EXPECT_EQ (w.arrows(), "");
    EXPECT_EQ (w.bar->libraryButton.getButtonText(), "Composer / Music Files");

    // The keys that need a piece do nothing, and say so when they may.
    EXPECT_TRUE (w.key ('-'));
    EXPECT_TRUE (w.key ('='));
    // A disabled command leaves its key unconsumed, in line with the "(off)" items above, whereas
    // '-' and '=' are consumed even with nothing to step through.
    EXPECT_FALSE (w.key ('n', juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (w.key ('s', juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (w.key (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (w.key ('x'));
    // Ctrl+Backspace must stop before its first confirmation when there is no bookmark to delete.
    EXPECT_TRUE (w.dialogs.asked.isEmpty()) << w.dialogs.asked.joinIntoString ("\n");
}

TEST (QuinMenuBar, ThePiecesBookmarksAndManyListsHaveRangesOfTheirOwn)
{
    BarWorld w;
    w.open();
    // The button drops the composer prefix and the underscores: "Test_Bookmarked_Piece" by "Test"
    // reads "Test / Bookmarked Piece". List rows further down keep the raw name.
    EXPECT_EQ (w.bar->libraryButton.getButtonText(), "Test / Bookmarked Piece");
    w.bookmark ("Intro");
    w.bookmark ("Coda");

    for (int i = 0; i < 12; ++i)
        w.lists->createNamedList ("List " + juce::String (i), false);
    w.lists->loadListByName ("List 3");
    // Creating "Coda" left it current. Clearing it is what turns the delete, overwrite and save
    // commands off in the menu below.
    w.manager->clearCurrentBookmark();

    auto text = describeMenu (w.bar->buildBookmarkMenu());
    // A loaded list without bookmarks still gets its section, filled by a disabled placeholder
    // with id -1.
    EXPECT_TRUE (text.startsWith ("## List 3\n[-1] (Empty) (off)\n---\n## Piece Bookmarks\n")) << text;
    // Piece bookmarks in name order from their range; every list from its own.
    EXPECT_TRUE (text.contains ("[10000] Coda\n[10001] Intro\n---\n[1] Create New Bookmark List <Ctrl+Shift+N>\n[0] Load Bookmark List\n")) << text;
    // Ids count positions in readListNames(), not the digits in the names, so the expected label
    // is taken from the returned array.
    const auto listNames = w.lists->readListNames();
    ASSERT_EQ (listNames.size(), 12);
    for (int i = 0; i < listNames.size(); ++i)
        EXPECT_TRUE (text.contains ("  [" + juce::String (100000 + i) + "] " + listNames[i] + "\n")) << text;
    EXPECT_TRUE (text.contains ("[6] Create Bookmark <Ctrl+N>\n[7] Delete Current Bookmark <Ctrl+Backspace> (off)\n")) << text;

    // A stored current bookmark enables its commands; the list shows its bookmarks.
    w.manager->selectPieceBookmark (1);
    // addToList() takes the list's position in readListNames(). Row 1 of the piece was "Intro", as
    // "Coda" sorts before it.
    w.lists->addToList (listNames.indexOf ("List 3"), w.manager->getCurrentBookmark());
    text = describeMenu (w.bar->buildBookmarkMenu());
    EXPECT_TRUE (text.startsWith ("## List 3\n[200000] Intro / Test_Bookmarked_Piece / Test\n---\n")) << text;
    EXPECT_TRUE (text.contains ("[7] Delete Current Bookmark <Ctrl+Backspace>\n[8] Overwrite Current Bookmark <Ctrl+S>\n[9] Save Current Bookmark to Bookmark List <Ctrl+L>\n---"))
        << text;
    EXPECT_TRUE (text.contains ("[4] Export Current Bookmark List... <Ctrl+Shift+E>\n[2] Save Current Bookmark List as... <Ctrl+Shift+S>\n[3] Delete Current Bookmark List <Ctrl+Shift+Backspace>\n"))
        << text;

    // Results that point past what is there now do nothing.
    const auto before = w.manager->getCurrentBookmark().file;
    // The menu was last built with two piece bookmarks, twelve lists and one list bookmark. The
    // last valid ids are therefore 10001, 100011 and 200000, and 10002, 100012 and 200001 are each
    // the first one past the end. 99999 is the top of the piece range, just below the lists.
    for (int stale : { 10000 + 2, 10000 + 89999, 100000 + 12, 200000 + 1, 99999, 300000 })
        w.bar->onBookmarkMenuResult (stale);
    EXPECT_EQ (w.manager->getCurrentBookmark().file, before);
    EXPECT_EQ (w.lists->currentListName(), "List 3");
}

TEST (QuinMenuBar, TheTabShowsTheBookmarkAndItsListWithTheMatchingArrows)
{
    BarWorld w;
    w.open();
    const auto intro = w.bookmark ("Intro");
    w.lists->createNamedList ("Etudes", false);
    w.lists->addToList (w.lists->readListNames().indexOf ("Etudes"), intro);
    w.lists->createNamedList ("Other", false);
    w.lists->loadListByName ("Etudes");

    // Results come from the menu as it was built.
    auto choose = [&] (int id) {
        w.bar->buildBookmarkMenu();
        w.bar->onBookmarkMenuResult (id);
    };
    // The base of a range is its row 0, here the only bookmark in "Etudes".
    choose (QuinMenuBarComponent::listBookmarkIds);
    EXPECT_EQ (w.tab(), "Etudes / Intro");
    // The colour tells the two sources apart: this one for a bookmark chosen from a list, white
    // for one chosen from the piece.
    EXPECT_EQ (w.tabColour(), juce::Colour (0xFFFFEA97));
    EXPECT_EQ (w.arrows(), "list");

    choose (QuinMenuBarComponent::pieceBookmarkIds);
    EXPECT_EQ (w.tab(), "Intro");
    EXPECT_EQ (w.tabColour(), juce::Colours::white);
    EXPECT_EQ (w.arrows(), "piece");

    // Loading another list while a list bookmark is current clears it.
    choose (QuinMenuBarComponent::listBookmarkIds);
    ASSERT_EQ (w.arrows(), "list");
    choose (QuinMenuBarComponent::listIds + w.lists->readListNames().indexOf ("Other"));
    EXPECT_EQ (w.lists->currentListName(), "Other");
    EXPECT_EQ (w.tab(), "Bookmarks");
    EXPECT_EQ (w.arrows(), "");

    // A new piece clears the tab.
    choose (QuinMenuBarComponent::pieceBookmarkIds);
    ASSERT_EQ (w.tab(), "Intro");
    // The same id is opened again, and even that counts as a new piece.
    w.open();
    EXPECT_EQ (w.tab(), "Bookmarks");
}

TEST (QuinMenuBar, MinusStepsThroughThePiecesBookmarks)
{
    BarWorld w;
    w.open();
    // Created out of name order, so that stepping by creation order would fail the checks below.
    w.bookmark ("B second");
    w.bookmark ("A first");
    w.bookmark ("C third");
    w.manager->clearCurrentBookmark();
    // The bookmark was cleared on the manager directly, so the tab is brought into line by hand.
    w.bar->refreshTab();

    EXPECT_TRUE (w.key ('-'));
    // '-' moves forward and '=' moves back. With nothing current the first '-' lands on row 0, the
    // next on row 1, and '=' returns to row 0.
    EXPECT_EQ (w.tab(), "A first");
    EXPECT_TRUE (w.key ('-'));
    EXPECT_EQ (w.tab(), "B second");
    EXPECT_TRUE (w.key ('='));
    EXPECT_EQ (w.tab(), "A first");
}

TEST (QuinMenuBar, DeletingAPieceBookmarkAsksAsItsCopiesRequire)
{
    BarWorld w;
    w.open();
    const auto alone = w.bookmark ("Alone");
    const auto shared = w.bookmark ("Shared");
    w.lists->createNamedList ("Etudes", false);
    w.lists->addToList (w.lists->readListNames().indexOf ("Etudes"), shared);
    // A list keeps its own copy of the bookmark under the same file name, which is how the test
    // finds it.
    const auto listCopy = CurrentBookmarkList::listBookmarksFolder (CurrentBookmarkList::listFolder ("Etudes"))
                              .getChildFile (shared.file.getFileName());
    ASSERT_TRUE (listCopy.existsAsFile());

    // With copies in a list: Yes / No / Cancel; No deletes only the piece's file.
    w.dialogs.reply (2);
    // The reply has to be queued before the call, because the scripted dialog answers from it.
    w.bar->confirmDeleteFromPiece (shared);
    EXPECT_EQ (w.dialogs.asked.joinIntoString ("|"), "yesNoCancel: You are going to delete Shared from the current piece.");
    EXPECT_FALSE (shared.file.exists());
    EXPECT_TRUE (listCopy.existsAsFile());

    // Ctrl+Backspace on a bookmark without copies: two confirmations in a row.
    w.dialogs.asked.clear();
    // "Shared" was created last and had become current, so "Alone" is selected explicitly. The two
    // replies below answer the two confirmations in order.
    w.manager->setCurrentBookmark (alone);
    w.dialogs.reply (1);
    w.dialogs.reply (1);
    EXPECT_TRUE (w.key (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (w.dialogs.asked.joinIntoString ("|"), "confirm: Delete current bookmark?|confirm: Delete Bookmark Alone?");
    EXPECT_FALSE (alone.file.exists());
    EXPECT_EQ (w.tab(), "Bookmarks");

    // A row's delete button: the list's bookmark goes at once.
    w.lists->loadListByName ("Etudes");
    // A row button's message is the action name, a dash and the row, so "-0" means the first
    // bookmark of the loaded list. No reply is queued, as no dialog is expected.
    w.bar->actionListenerCallback (juce::String (QuinMenuBarComponent::deleteFromListAction) + "-0");
    EXPECT_FALSE (listCopy.exists());
    // Messages that do not name a row do nothing.
    for (const char* odd : { "DELETE_BOOKMARK_FROM_PIECE-7", "DELETE_BOOKMARK_FROM_LIST--1", "DELETE_BOOKMARK_FROM_PIECE", "x-y-z" })
        w.bar->actionListenerCallback (odd);
    // A row's delete button can bring the menu back up, and an open menu must not last into the
    // next test.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (QuinMenuBar, ARowsDeleteButtonBringsTheMenuBackOnlyOnceTheDialogIsAnswered)
{
    BarWorld w;
    w.open();
    w.bookmark ("Alone");
    const auto shared = w.bookmark ("Shared");
    w.lists->createNamedList ("Etudes", false);
    w.lists->addToList (w.lists->readListNames().indexOf ("Etudes"), shared);

    // Dialogs that stay open until the test answers them.
    struct Pending : ScriptedDialogs
    {
        // The callback is kept instead of called, so the test can look at the bar while the
        // question is still open.
        Answer held;
        void confirm (const juce::String& title, const juce::String&, Answer answer) override
        {
            asked.add ("confirm: " + title);
            held = std::move (answer);
        }
        void yesNoCancel (const juce::String& title, const juce::String&, Answer answer) override
        {
            asked.add ("yesNoCancel: " + title);
            held = std::move (answer);
        }
    } pending;

    juce::StringArray shown;
    // One entry is added for each showing, so the size of the array tells how often the menu came
    // up.
    w.bar->onBookmarkMenuShown = [&shown] (const juce::PopupMenu& menu) { shown.add (describeMenu (menu)); };

    struct Case
    {
        const char* name;
        int answer; // 1 yes (or OK), 2 no: only from the piece, 0 cancel
        bool staysInThePiece;
    };
    // The order matters, as the cases share one piece: cancelling must come before the answer that
    // deletes the same bookmark.
    const Case cases[] = {
        { "Alone", 0, true },
        { "Alone", 1, false },
        { "Shared", 0, true },
        { "Shared", 2, false },
    };
    for (const auto& c : cases)
    {
        // The delete button of the row, in the menu as it was shown.
        const int row = w.manager->listPieceBookmarks().indexOf (c.name);
        // The row is looked up afresh for each case because rows move: "Shared" is row 1 until
        // "Alone" is deleted, then row 0. A missing name would give -1.
        ASSERT_GE (row, 0) << c.name;
        shown.clear();
        pending.held = nullptr;
        w.bar->actionListenerCallback (juce::String (QuinMenuBarComponent::deleteFromPieceAction) + "-" + juce::String (row));

        ASSERT_TRUE (pending.held != nullptr) << c.name;
        EXPECT_TRUE (shown.isEmpty()) << c.name << ": the menu came back over the dialog";
        // Runs what the bar left waiting on the dialog. Even a cancel must bring the menu back,
        // exactly once.
        pending.held (c.answer);
        ASSERT_EQ (shown.size(), 1) << c.name;
        // Only the piece's section is searched, from its heading to the next separator, so the
        // same name elsewhere in the menu cannot match. The "] " and the line end make the whole
        // label match.
        const auto piece = shown[0].fromFirstOccurrenceOf ("## Piece Bookmarks\n", false, false).upToFirstOccurrenceOf ("---", false, false);
        EXPECT_EQ (piece.contains ("] " + juce::String (c.name) + "\n"), c.staysInThePiece) << c.name << " " << c.answer << "\n" << shown[0];
    }
    EXPECT_EQ (pending.asked.joinIntoString ("|"), "confirm: Delete Bookmark Alone?|confirm: Delete Bookmark Alone?|"
                                                   "yesNoCancel: You are going to delete Shared from the current piece.|"
                                                   "yesNoCancel: You are going to delete Shared from the current piece.");
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (QuinMenuBar, TheListChooserAddsTheCurrentBookmarkToTheChosenList)
{
    BarWorld w;
    w.open();
    const auto intro = w.bookmark ("Intro");
    w.lists->createNamedList ("A", false);
    w.lists->createNamedList ("B", false);
    const auto names = w.lists->readListNames();

    // Answers OK with the row of "B" selected. "Intro" is still current from its creation, so the
    // shortcut is enabled.
    w.dialogs.reply (1, {}, names.indexOf ("B"));
    EXPECT_TRUE (w.key ('l', juce::ModifierKeys::commandModifier));
    // The chooser offers the lists in readListNames() order, so a selected row can be used
    // directly as a list index.
    EXPECT_EQ (w.dialogs.offered, names);
    EXPECT_TRUE (CurrentBookmarkList::listBookmarksFolder (CurrentBookmarkList::listFolder ("B")).getChildFile (intro.file.getFileName()).existsAsFile());
    EXPECT_FALSE (CurrentBookmarkList::listBookmarksFolder (CurrentBookmarkList::listFolder ("A")).getChildFile (intro.file.getFileName()).existsAsFile());

    // Cancel, or OK without a selection, adds nothing.
    for (int selected : { 0, -1 })
    {
        // The first pass cancels with row 0 selected, so the selection must be ignored; the second
        // presses OK with -1, meaning no row.
        w.dialogs.reply (selected == 0 ? 0 : 1, {}, selected);
        w.bar->saveCurrentToList();
    }
    // "B" already holds its copy, so a wrong addition can only show up in "A".
    EXPECT_FALSE (CurrentBookmarkList::listBookmarksFolder (CurrentBookmarkList::listFolder ("A")).getChildFile (intro.file.getFileName()).existsAsFile());
}

TEST (QuinMenuBar, TheDescriptionReachesTheFileWhenTheEditorLosesFocus)
{
    BarWorld w;
    w.open();
    const auto intro = w.bookmark ("Intro");
    BookmarkDescriptionComponent description;
    description.setBounds (0, 0, 300, 200);
    // Lets the new component handle pending messages before text is typed into it.
    BarWorld::pump();

    // The change notification is sent as for real typing, yet it must not write the file by
    // itself.
    description.editor.setText ("Watch the horns", juce::sendNotification);
    EXPECT_FALSE (intro.file.loadFileAsString().contains ("Watch the horns"));
    // The focus handler is called directly, since there is no window in which focus could move. It
    // has to update both the file and the manager's current bookmark.
    description.textEditorFocusLost (description.editor);
    EXPECT_TRUE (intro.file.loadFileAsString().contains ("Watch the horns"));
    EXPECT_EQ (w.manager->getCurrentBookmark().description, "Watch the horns");
}
