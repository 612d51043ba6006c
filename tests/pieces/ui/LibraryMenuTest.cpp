/*
 * Tests the library menu without putting it on screen. Each test fills a scratch library with
 * generated pieces, builds the menu and checks it as flattened text, then hands result ids back to
 * the menu as if a row had been picked. Dialog answers are scripted before the call that asks for
 * them, and the effects are read from the disk and from the piece loader. The loader is a
 * singleton shared by the tests, so each fixture must detach its engine before that engine is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "../../support/MenuText.h"

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/ui/library/LibraryMenu.h"
#include "pieces/ui/library/MenuItemDeletable.h"
#include "pieces/ui/library/MenuItemQuintaraLib.h"
#include "../../support/GeneratedPiece.h"
#include "../../support/ScopedHome.h"
#include "../../support/ScriptedDialogs.h"

namespace
{
// Members are built in declaration order and destroyed in reverse, so the home and the scripted
// dialogs are there before the engine and outlive it.
struct Shelf
{
    ScopedHome home;
    ScriptedDialogs dialogs;
    PlaybackEngine engine;

    Shelf()
    {
        // The expected menu lines and dialog texts below are English, so the language is set
        // before the captions load.
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
        InstrumentMapper::getInstance();
        engine.setOfflineRendering (true);
        engine.prepare (512, 44100.0);
        GlobalPieceLoader::getInstance()->setEngine (&engine);
    }

    ~Shelf()
    {
        // The loader outlives this fixture and holds a plain pointer to the engine. The piece is
        // closed while that pointer is still valid, then the pointer is cleared so the next test
        // cannot reach a destroyed engine.
        GlobalPieceLoader::getInstance()->closePiece();
        GlobalPieceLoader::getInstance()->setEngine (nullptr);
        engine.unload();
    }

    static void add (const PieceId& id)
    {
        GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), 4410);
    }

    // Runs the message loop for 20 ms, so that messages posted asynchronously, such as a triggered
    // button click, get delivered.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
};

} // namespace

TEST (LibraryMenu, EmptyLibrariesOfferTheImportAndTheStore)
{
    Shelf shelf;
    LibraryMenu menu;
    LibraryPaths::composerFolder (true, "Nobody", true); // a composer without pieces shows nothing

    // In the flattened text the number in brackets is the item id, two spaces of indent mark one
    // submenu level, and headings that only open a submenu carry id 0.
    EXPECT_EQ (describeMenu (menu.buildLibraryMenu()),
               "[0] User Library\n"
               "  [1000000] Import Stereo Audio File\n"
               "  ---\n"
               "---\n"
               "[-1] store\n"
               "---");
    EXPECT_TRUE (menu.getEntries().isEmpty());
}

TEST (LibraryMenu, PiecesOfBothLibrariesByComposerWithTheirIds)
{
    Shelf shelf;
    for (const PieceId& id : { PieceId { true, "Me", "Morning take" }, PieceId { false, "Haydn", "Haydn_Symphony94_Andante" },
                               PieceId { false, "Haydn", "Haydn_Symphony94_Finale_Score" }, PieceId { false, "Odd", "Short_Name" } })
        Shelf::add (id);
    LibraryPaths::composerFolder (false, "Empty", true);

    LibraryMenu menu;
    const auto text = describeMenu (menu.buildLibraryMenu());
    // Listing order is the disk's; the ids follow the entry table, whatever the order.
    const auto& entries = menu.getEntries();
    // An assertion rather than an expectation, because the lines below index the table up to entry
    // 3.
    ASSERT_EQ (entries.size(), 4);
    EXPECT_TRUE (entries[0].isUser);
    EXPECT_EQ (entries[0].pieceName, "Morning take");

    EXPECT_TRUE (text.startsWith ("[0] User Library\n  [1000000] Import Stereo Audio File\n  ---\n  [0] Me\n    [1] Morning take\n---\n[-1] store\n---\n"))
        << text;
    // Row ids are one-based positions in the entry table: id 2 is entries[1]. Id 1 is the user
    // piece checked above, so the store pieces take 2 to 4.
    for (int id = 2; id <= 4; ++id)
    {
        const auto& entry = entries[id - 1];
        const auto label = LibraryMenu::pieceLabel (false, entry.pieceName);
        EXPECT_TRUE (text.contains ("[" + juce::String (id) + "] " + label)) << text;
    }
    // Store names of three or more parts lose their leading composer part and show spaces for
    // underscores. A two-part name stays as it is, and so does a user's own name, however many
    // underscores it has.
    EXPECT_EQ (LibraryMenu::pieceLabel (false, "Haydn_Symphony94_Andante"), "Symphony94 Andante");
    EXPECT_EQ (LibraryMenu::pieceLabel (false, "Haydn_Symphony94_Finale_Score"), "Symphony94 Finale");
    EXPECT_EQ (LibraryMenu::pieceLabel (false, "Short_Name"), "Short_Name");
    EXPECT_EQ (LibraryMenu::pieceLabel (true, "My_own_take"), "My_own_take");
    EXPECT_FALSE (text.contains ("Empty"));

    // A result opens its entry; nothing else does.
    menu.onLibraryMenuResult (2);
    EXPECT_EQ (GlobalPieceLoader::getInstance()->getCurrentPiece(), entries[1]);
    // The values sit around the valid range 1 to 4: 0 is what JUCE reports for a dismissed menu,
    // -1 is the store row, 5 is one past the last row and 999999 is one below the import id.
    for (int ignored : { 0, -1, 5, 999999 })
    {
        menu.onLibraryMenuResult (ignored);
        EXPECT_EQ (GlobalPieceLoader::getInstance()->getCurrentPiece(), entries[1]) << ignored;
    }
    EXPECT_TRUE (shelf.dialogs.asked.isEmpty());

    // The rows carry their delete action with their id.
    const auto built = menu.buildLibraryMenu();
    // The iterator descends into submenus, where the piece rows are. The row pointer is borrowed
    // from built, which must stay alive while it is used; the cast on the null return gives both
    // returns the same type.
    auto* row = dynamic_cast<MenuItemDeletable*> ([&] {
        juce::PopupMenu::MenuItemIterator it (built, true);
        while (it.next())
            if (it.getItem().itemID == 3)
                return it.getItem().customComponent.get();
        return (juce::PopupMenu::CustomComponent*) nullptr;
    }());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getActionMessage(), "DELETE_QNT_FILE-3");
}

TEST (LibraryMenu, DeletingAsksFirstAndTakesTheComposerWithItsLastPiece)
{
    Shelf shelf;
    const PieceId first { false, "Haydn", "Haydn_Symphony94_Andante" }, second { false, "Haydn", "Haydn_Symphony94_Finale" };
    Shelf::add (first);
    Shelf::add (second);

    LibraryMenu menu;
    menu.buildLibraryMenu();
    GlobalPieceLoader::getInstance()->openPiece (first);
    // Disk order decides which piece comes first, so the ids are looked up. secondId is used again
    // after the first piece is gone, so a deletion must not renumber the remaining rows.
    const int firstId = menu.getEntries().indexOf (first) + 1, secondId = menu.getEntries().indexOf (second) + 1;

    // Cancel keeps it.
    shelf.dialogs.reply (0);
    menu.confirmDeletePiece (firstId);
    EXPECT_EQ (shelf.dialogs.asked.joinIntoString ("|"), "confirm: Delete the file Haydn / Haydn_Symphony94_Andante?");
    EXPECT_TRUE (LibraryPaths::pieceFolder (first).isDirectory());
    EXPECT_FALSE (menu.isConfirmationOpen());

    // OK deletes the open piece, which closes first.
    shelf.dialogs.reply (1);
    menu.confirmDeletePiece (firstId);
    EXPECT_FALSE (LibraryPaths::pieceFolder (first).exists());
    EXPECT_FALSE (GlobalPieceLoader::getInstance()->isPieceOpen());
    // The false matters: the lookup must not create the folder, or the check that it has gone
    // could not hold later.
    EXPECT_TRUE (LibraryPaths::composerFolder (false, "Haydn", false).isDirectory());

    // The delete button's message finds its row; the last piece takes its composer along.
    shelf.dialogs.reply (1);
    MenuItemDeletable row ("Finale", true, LibraryMenu::deleteAction, secondId);
    row.addActionListener (&menu);
    // triggerClick only posts the click, so the row and the menu react once the loop has been
    // pumped.
    row.deleteButton.triggerClick();
    Shelf::pump();
    EXPECT_TRUE (row.isDeleted());
    EXPECT_FALSE (LibraryPaths::composerFolder (false, "Haydn", false).exists());

    // Ids that are not rows ask nothing.
    const int before = shelf.dialogs.asked.size();
    for (int id : { -1, 0, 99 })
        menu.confirmDeletePiece (id);
    EXPECT_EQ (shelf.dialogs.asked.size(), before);
}

TEST (LibraryMenu, AResultWhileAConfirmationIsOpenOpensNothing)
{
    Shelf shelf;
    const PieceId a { true, "Me", "A" }, b { true, "Me", "B" };
    Shelf::add (a);
    Shelf::add (b);

    // A dialog that stays open: the answer is kept for later.
    struct Pending : ScriptedDialogs
    {
        // Keeping the callback lets confirm return unanswered, so the menu stays in its confirming
        // state until held is called.
        Answer held;
        void confirm (const juce::String&, const juce::String&, Answer answer) override { held = std::move (answer); }
    } pending;

    LibraryMenu menu;
    menu.buildLibraryMenu();
    menu.confirmDeletePiece (1);
    ASSERT_TRUE (menu.isConfirmationOpen());
    // Id 2 is a valid row, so only the open confirmation can stop it; the same id opens the piece
    // once the question is answered.
    menu.onLibraryMenuResult (2);
    EXPECT_FALSE (GlobalPieceLoader::getInstance()->isPieceOpen());

    pending.held (0);
    EXPECT_FALSE (menu.isConfirmationOpen());
    menu.onLibraryMenuResult (2);
    EXPECT_EQ (GlobalPieceLoader::getInstance()->getCurrentPiece(), menu.getEntries()[1]);
}

TEST (LibraryMenu, TheImportAsksForAFileAndAComposerAndOpensTheNewPiece)
{
    Shelf shelf;
    Shelf::add ({ true, "Clara", "Older take" });
    const auto recording = shelf.home.root.getChildFile ("take.wav");
    GeneratedPiece::writeWav (recording, 44100, GeneratedPiece::constant (0.2f), 2, 16, 44100.0);

    LibraryMenu menu;

    // Cancelled at the file, then at the composer: nothing starts.
    shelf.dialogs.replyFile ({});
    menu.onLibraryMenuResult (LibraryMenu::importId);
    shelf.dialogs.replyFile (recording);
    // The button decides, not the text: 0 cancels even though a usable composer name comes with
    // it.
    shelf.dialogs.reply (0, "Clara");
    menu.onLibraryMenuResult (LibraryMenu::importId);
    EXPECT_EQ (shelf.dialogs.offered, juce::StringArray ("Clara"));
    EXPECT_EQ (shelf.dialogs.offeredText, "New Composer");
    EXPECT_EQ (shelf.dialogs.filePatterns, PlaybackEngine::audioFileWildcard);

    // A name that cannot be a folder is refused with a message, before anything starts.
    shelf.dialogs.replyFile (recording);
    shelf.dialogs.reply (1, "../../etc");
    menu.onLibraryMenuResult (LibraryMenu::importId);
    EXPECT_TRUE (shelf.dialogs.asked[shelf.dialogs.asked.size() - 1].startsWith ("tell: Composer/Artist Name"))
        << shelf.dialogs.asked.joinIntoString ("\n");
    // The list is unchanged, so the refused name left no composer folder behind.
    EXPECT_EQ (LibraryPaths::listComposers (true), juce::StringArray ("Clara"));

    // The worker's part, here on this thread; then the piece opens and the box offers to show it.
    StereoImport::Request request;
    ASSERT_EQ (StereoImport::prepare (recording, "Clara", request), "");
    const auto built = StereoImport::build (request, {});
    ASSERT_TRUE (built.succeeded());
    shelf.dialogs.reply (1);
    menu.importFinished (built.pieceFolder, request.composer);
    // The piece takes its name from the recording, take.wav, without the extension.
    const PieceId imported { true, "Clara", "take" };
    EXPECT_EQ (GlobalPieceLoader::getInstance()->getCurrentPiece(), imported);
    // Both channels of the stereo file make up a single track.
    EXPECT_EQ (shelf.engine.getNumTracks(), 1);
    EXPECT_EQ (shelf.dialogs.asked[shelf.dialogs.asked.size() - 1], "okOrOther: Your audio has been successfully imported");
}
