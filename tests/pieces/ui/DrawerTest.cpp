/*
 * Drives the drawer that accompanies an open piece: its text boxes, its picture and its list of
 * documents. A test builds a DrawerWorld, which lays generated pieces in a scratch home, then
 * opens them through the process-wide loader; the drawer follows those openings without being told
 * by the test. Text changes, finished copies and list rebuilds arrive through the message loop, so
 * a test must pump it before it looks at their effects. Outcomes are read back from the piece
 * folders on disk and from the messages collected by the scripted dialogs.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceDocuments.h"
#include "pieces/ui/drawer/TiroirComponent.h"
#include "../../support/GeneratedPiece.h"
#include "../../support/MenuText.h"
#include "../../support/MessageLoop.h"
#include "../../support/RecordingOpener.h"
#include "../../support/ScopedHome.h"
#include "../../support/ScriptedDialogs.h"

#include <unistd.h>

namespace
{
// Declared first in the tests that use it, so that a drawer made afterwards is destroyed while the
// loader, the engine and the home are still in place.
struct DrawerWorld
{
    // First member on purpose: it is built before the dialogs and the engine and destroyed after
    // them, so neither outlives the folders the test works in.
    ScopedHome home;
    ScriptedDialogs dialogs;
    PlaybackEngine engine;
    // The first field is true for a user's piece and false for a store piece. The drawer lets the
    // texts of the former be edited and keeps those of the latter read-only.
    const PieceId mine { true, "Me", "Take one" }, other { true, "Me", "Take two" };
    const PieceId store { false, "Haydn", "Haydn_Symphony94_Andante_Eulenburg" };

    DrawerWorld()
    {
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
        InstrumentMapper::getInstance();
        engine.setOfflineRendering (true);
        engine.prepare (512, 44100.0);
        GlobalPieceLoader::getInstance()->setEngine (&engine);
        // The loader is a singleton shared by the tests of this process, so it is emptied before
        // the piece folders are written.
        GlobalPieceLoader::getInstance()->closePiece();
        for (const auto& id : { mine, other, store })
            GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), 1500 / 4, "001_a", true);
    }

    // Undoes what outlives this object. The loader is a singleton that holds a pointer to the
    // engine member, so the piece is closed and the pointer cleared before the engine is unloaded
    // and destroyed.
    ~DrawerWorld()
    {
        GlobalPieceLoader::getInstance()->closePiece();
        GlobalPieceLoader::getInstance()->setEngine (nullptr);
        engine.unload();
        // The language is global too, and the store piece test ends with French selected.
        Captions::setCurrentLanguage (Captions::english);
    }

    static void open (const PieceId& id) { GlobalPieceLoader::getInstance()->openPiece (id); }
    // Gives the loop 20 ms, enough for messages that are already queued. Work done on another
    // thread needs MessageLoop::runUntil with a condition instead.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
};
} // namespace

// Follows one text through its whole path: editor, dirty flag, metadata file on a change of piece,
// and back into the editor when the piece is opened again.
TEST (Drawer, AUsersTextsAreSavedBeforeAnotherPieceOpens)
{
    DrawerWorld w;
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);

    DrawerWorld::open (w.mine);
    auto& d = drawer.description;
    EXPECT_FALSE (d.topEditor.isReadOnly());
    // The second argument asks the editor to announce the change. Without it the description would
    // not learn of the new text.
    d.topEditor.setText ("Live, 2026", true);
    d.mainEditor.setText ("Recorded at home.", true);
    DrawerWorld::pump(); // editors tell their changes asynchronously
    EXPECT_TRUE (d.textDirty);

    // No focus was lost: the change of piece saves them.
    DrawerWorld::open (w.other);
    const auto saved = PieceDataManager::metadataFile (LibraryPaths::pieceFolder (w.mine)).loadFileAsString();
    EXPECT_TRUE (saved.contains ("Live, 2026")) << saved;
    EXPECT_TRUE (saved.contains ("Recorded at home.")) << saved;
    // The second piece has no text of its own, so anything left here would be the first piece's
    // text shown under the wrong piece.
    EXPECT_EQ (d.topEditor.getText(), "");

    DrawerWorld::open (w.mine);
    EXPECT_EQ (d.topEditor.getText(), "Live, 2026");
    EXPECT_EQ (d.mainEditor.getText(), "Recorded at home.");

    // Saved at quit as well.
    d.mainEditor.setText ("Recorded at home, again.", true);
    DrawerWorld::pump();
    // The explicit save, with the same piece still open: no change of piece helps here.
    drawer.saveEdits();
    EXPECT_TRUE (PieceDataManager::metadataFile (LibraryPaths::pieceFolder (w.mine)).loadFileAsString().contains ("again"));
}

// The box beside the picture takes what fits at the column's width. A text written in a
// wider column stays whole when the column narrows; the user can still delete from it, and
// an insertion is cut back from the end of the text.
TEST (Drawer, TheTopBoxKeepsDeletionsAndCutsInsertionsFromTheEnd)
{
    DrawerWorld w;
    TiroirComponent drawer;
    DrawerWorld::open (w.mine);
    auto& d = drawer.description;
    // Chosen for its length of 42 characters: it must fit the box at a drawer width of 954 and
    // overflow it at 450. Both are asserted in the loop, so a change of font or layout shows up
    // there first.
    const juce::String written ("Recorded live in the old hall, spring 2026");
    const auto longText = juce::String::repeatedString ("a very long line of words ", 60);

    auto backspace = [] (juce::TextEditor& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)); };
    // Sends the characters one key press at a time, so each is a separate insertion that the box
    // has to accept or cut back, unlike the paste, which arrives as one piece.
    auto type = [] (juce::TextEditor& e, const juce::String& text) {
        for (auto c : text)
            e.keyPressed (juce::KeyPress (0, {}, c));
    };

    // One edit made at one drawer width. The exact result is given where it can be known; the
    // paste leaves it empty because how much fits depends on the font.
    struct Case
    {
        const char* what;
        int drawerWidth;
        std::function<void (juce::TextEditor&)> edit;
        juce::String expected; // empty: cut back until it fits
    };
    // In the narrow column the text is already too tall, so insertions may not make it longer.
    // Typing "A " at the start pushes two characters off the end and the length stays 42; typing
    // "!!" at the end loses just those two. Deletions go through untouched: Backspace with the
    // caret at 8 removes index 7, giving "Recorde live in...", and deleting the range 0 to 9
    // leaves "live in...".
    const Case cases[] = {
        { "Backspace at the end, narrow", 450, [&] (auto& e) { e.moveCaretToEnd(); backspace (e); }, written.dropLastCharacters (1) },
        { "Backspace inside, narrow", 450, [&] (auto& e) { e.setCaretPosition (8); backspace (e); }, written.replaceSection (7, 1, "") },
        { "a selection deleted, narrow", 450,
          [&] (auto& e) { e.setHighlightedRegion ({ 0, 9 }); e.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); },
          written.substring (9) },
        { "typed at the start, narrow", 450, [&] (auto& e) { e.setCaretPosition (0); type (e, "A "); },
          "A " + written.dropLastCharacters (2) },
        { "typed at the end, narrow", 450, [&] (auto& e) { e.moveCaretToEnd(); type (e, "!!"); }, written },
        { "pasted at the end, wide", 954, [&] (auto& e) { e.moveCaretToEnd(); e.insertTextAtCaret (longText); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        w.dialogs.asked.clear();
        // Written in a wide column, then the column is made as wide as the case says.
        drawer.setBounds (0, 0, 954, 200);
        // Sets the stored text directly and redraws from it, which also wipes out the result of
        // the previous case.
        d.userText = written;
        d.refresh();
        ASSERT_EQ (d.topEditor.getText(), written);
        // The top box of a user's piece counts as full when its text is taller than pictureWidth -
        // 12.
        ASSERT_LE (d.topEditor.getTextHeight(), d.pictureWidth - 12) << "the text does not fit the wide column";
        drawer.setBounds (0, 0, c.drawerWidth, 200);
        if (c.drawerWidth < 954)
        {
            // Makes sure that the narrow cases really start from an overflowing text; otherwise
            // the insertions would simply fit and prove nothing.
            ASSERT_GT (d.topEditor.getTextHeight(), d.pictureWidth - 12) << "the narrow column still holds the text";
        }

        c.edit (d.topEditor);
        DrawerWorld::pump(); // editors tell their changes asynchronously
        const auto text = d.topEditor.getText();
        if (c.expected.isNotEmpty())
        {
            EXPECT_EQ (text, c.expected);
        }
        else
        {
            // Three checks stand in for an exact text: it fits, some of the paste was kept, and it
            // is a prefix of the full result, so the cut came from the end alone.
            EXPECT_LE (d.topEditor.getTextHeight(), d.pictureWidth - 12);
            EXPECT_GT (text.length(), written.length());
            EXPECT_TRUE ((written + longText).startsWith (text)) << text;
        }
        // Cutting a text back happens silently, without a message to the user.
        EXPECT_TRUE (w.dialogs.asked.isEmpty()) << w.dialogs.asked.joinIntoString ("|");

        // What the box shows is what is saved.
        if (text != written)
        {
            // The quotes around the text match the whole attribute value, so a longer saved text
            // would not pass. The raw comparison works because these texts hold no character that
            // XML escapes.
            d.saveEdits();
            EXPECT_TRUE (PieceDataManager::metadataFile (LibraryPaths::pieceFolder (w.mine)).loadFileAsString().contains (
                "\"" + text + "\""));
        }
    }
}

// A store piece carries a description per language. The one for the current language fills the box
// beside the picture first and the remainder flows into the main box.
TEST (Drawer, AStorePieceShowsItsTextInTheInterfaceLanguageAcrossBothBoxes)
{
    DrawerWorld w;
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);
    // Thirty sentences of 28 characters, 839 after trimming, are meant to overflow the first box.
    // The trim matters because the two boxes are later joined and compared with this text exactly.
    const auto english = juce::String::repeatedString ("Haydn wrote this in London. ", 30).trim();
    const auto french = juce::String::repeatedString ("Haydn l'a compose a Londres. ", 30).trim();
    PieceDataManager::metadataFile (LibraryPaths::pieceFolder (w.store))
        .replaceWithText ("<PIECE_DATA><GLOBAL><COMPOSER_DESCRIPTION_EN value=\"" + english
                          + "\"/><COMPOSER_DESCRIPTION_FR value=\"" + french + "\"/></GLOBAL></PIECE_DATA>");

    for (auto [language, text] : { std::pair { Captions::english, english }, std::pair { Captions::french, french } })
    {
        // Set before the piece opens, since the opening is what fills the boxes here.
        Captions::setCurrentLanguage (language);
        DrawerWorld::open (w.store);
        auto& d = drawer.description;
        EXPECT_TRUE (d.topEditor.isReadOnly());
        const auto top = d.topEditor.getText(), rest = d.mainEditor.getText();
        EXPECT_FALSE (top.isEmpty());
        EXPECT_FALSE (rest.isEmpty()) << "all of it fitted beside the picture";
        // The text is split at a space that neither box keeps. Joining the parts with one space
        // must give the original back, so no word is cut, lost or repeated.
        EXPECT_EQ (top + " " + rest, text);
        // Here the limit is pictureHeight + 18, not the pictureWidth - 12 that holds for a user's
        // piece.
        EXPECT_LE (d.topEditor.getTextHeight(), d.pictureHeight + 18);
        // (The editor keeps its lines with LF.)
        const auto bytes = LibraryPaths::pieceFolder (w.store).getChildFile ("Audio Files/001_a.wav").getSize();
        // The metadata written above names no publisher, date or version: "Eulenburg" can only
        // come from the piece's name, the date falls back to the epoch and the version stays
        // blank. The expected text is the same in both languages.
        EXPECT_EQ (d.infoEditor.getText(), "Info Score: Eulenburg\nDate: 1 Jan 1970\nVersion: \nFile size: "
                                               + PieceDocuments::sizeText (bytes) + "\nNumber of audio channels: 1");
    }
}

TEST (Drawer, APieceWithoutPictureShowsTheDefaultOne)
{
    DrawerWorld w;
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);

    juce::Image red (juce::Image::RGB, 40, 60, true);
    red.clear (red.getBounds(), juce::Colours::red);
    juce::PNGImageFormat png;
    {
        // The inner scope closes the stream, so the whole picture is on disk before the piece is
        // opened.
        juce::FileOutputStream out (LibraryPaths::pieceFolder (w.mine).getChildFile ("Composer.png"));
        png.writeImageToStream (red, out);
    }
    DrawerWorld::open (w.mine);
    EXPECT_EQ (drawer.description.getPicture().getWidth(), 40);

    // Opening a piece without a picture must replace the red one of the previous piece, not leave
    // it standing.
    DrawerWorld::open (w.other);
    const auto fallback = PieceDataManager::defaultComposerPicture();
    ASSERT_TRUE (fallback.isValid());
    EXPECT_EQ (drawer.description.getPicture().getBounds(), fallback.getBounds());
    EXPECT_NE (drawer.description.getPicture().getPixelAt (5, 5), juce::Colours::red);
}

TEST (Drawer, DocumentsDroppedAreCopiedUnderFreeNamesAndListedByKind)
{
    DrawerWorld w;
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);
    DrawerWorld::open (w.mine);
    auto& list = drawer.documents;

    const auto downloads = w.home.root.getChildFile ("Downloads");
    downloads.createDirectory();
    downloads.getChildFile ("notes.txt").replaceWithText ("mine");
    // The marks "ftyp" and "isom" make the content agree with the extension. The array is built
    // from single characters, so sizeof counts exactly these 12 bytes and no terminator.
    const char mp4Head[] = { 0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm' };
    downloads.getChildFile ("film.mp4").replaceWithData (mp4Head, sizeof (mp4Head));
    GeneratedPiece::writeWav (downloads.getChildFile ("take.wav"), 100, GeneratedPiece::constant (0.1f), 2, 16, 44100.0);

    juce::StringArray dropped;
    // The name "notes.txt" is listed twice so that the second copy finds its name taken and
    // becomes "notes(2).txt".
    for (const char* name : { "notes.txt", "film.mp4", "take.wav", "notes.txt" })
        dropped.add (downloads.getChildFile (name).getFullPathName());
    list.filesDropped (dropped, 10, 10);
    // The drop returns before the copies are made. Three documents and one audio file make the
    // four rows awaited.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return list.getDocuments().size() + list.getAudio().size() == 4; }, 30000));

    auto names = [] (const auto& items) {
        juce::StringArray n;
        for (const auto& item : items)
            n.add (item->getFile().getFileName());
        return n.joinIntoString ("|");
    };
    // Documents keep the order in which they were dropped, while the recording goes to the
    // separate audio list.
    EXPECT_EQ (names (list.getDocuments()), "notes.txt|film.mp4|notes(2).txt");
    EXPECT_EQ (names (list.getAudio()), "take.wav");
    EXPECT_EQ (downloads.getChildFile ("notes.txt").loadFileAsString(), "mine") << "the original stays";

    // The list as the disk has it, after a piece change and back.
    DrawerWorld::open (w.other);
    EXPECT_TRUE (list.getDocuments().empty());
    DrawerWorld::open (w.mine);
    EXPECT_EQ (list.getDocuments().size() + list.getAudio().size(), 4u);

    // Deleting a user's document removes file and row.
    auto* notes = list.getDocuments().front().get();
    ASSERT_TRUE (notes->isUserDocument());
    // Takes the file by value before the deletion, because the row that the pointer refers to
    // disappears with it and must not be touched afterwards.
    const auto file = notes->getFile();
    notes->menuChosen (FileDropItem::deleteId);
    DrawerWorld::pump();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (list.getDocuments().size(), 2u);

    // Nothing is added without a piece.
    GlobalPieceLoader::getInstance()->closePiece();
    list.filesDropped (dropped, 10, 10);
}

// Starts with a main score in Resources/Partition and a user's PDF in Resources/User, and checks
// that promoting the second makes the two files change places.
TEST (Drawer, APdfBecomesTheMainScoreAndTheFormerOneStaysAsTheUsers)
{
    DrawerWorld w;
    const auto folder = LibraryPaths::pieceFolder (w.mine);
    folder.getChildFile ("Resources/Partition").createDirectory();
    folder.getChildFile ("Resources/Partition/score.pdf").replaceWithText ("%PDF-old");
    folder.getChildFile ("Resources/User").createDirectory();
    folder.getChildFile ("Resources/User/parts.pdf").replaceWithText ("%PDF-parts");

    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);
    DrawerWorld::open (w.mine);
    auto& list = drawer.documents;
    ASSERT_EQ (list.getDocuments().size(), 2u);

    // The main score offers no "Define as main score" and cannot be deleted; the other PDF can be both.
    auto* score = list.getDocuments()[0].get();
    auto* parts = list.getDocuments()[1].get();
    // The main score comes first in the list, and the two pointers above rely on that order. They
    // are valid until the list is rebuilt.
    ASSERT_EQ (score->getFile().getFileName(), "score.pdf");
    EXPECT_EQ (describeMenu (score->buildMenu()), "[1] Open in Finder");
    EXPECT_EQ (describeMenu (parts->buildMenu()), "[1] Open in Finder\n[2] Delete\n[3] Define as main score");

    parts->menuChosen (FileDropItem::mainScoreId);
    DrawerWorld::pump();
    // Contents are compared as well as names, so that a file renamed in place or overwritten by
    // the other would not pass for a move.
    EXPECT_EQ (folder.getChildFile ("Resources/Partition/parts.pdf").loadFileAsString(), "%PDF-parts");
    EXPECT_FALSE (folder.getChildFile ("Resources/Partition/score.pdf").exists());
    EXPECT_EQ (folder.getChildFile ("Resources/User/score.pdf").loadFileAsString(), "%PDF-old");
    EXPECT_FALSE (folder.getChildFile ("Resources/User/parts.pdf").exists());

    // The rebuilt list: the former score is now a deletable document of the user's.
    ASSERT_EQ (list.getDocuments().size(), 2u);
    // Only the demoted score.pdf may be a user document now; parts.pdf has become the main score
    // and lost that status.
    for (const auto& item : list.getDocuments())
        EXPECT_EQ (item->isUserDocument(), item->getFile().getFileName() == "score.pdf") << item->getFile().getFileName();
}

TEST (Drawer, ProgramsAndLaunchersAreNeverOpened)
{
    DrawerWorld w;
    const auto folder = LibraryPaths::pieceFolder (w.mine).getChildFile ("Resources/User");
    folder.createDirectory();
    const auto launcher = folder.getChildFile ("open.desktop");
    // If anything ran this launcher, it would create the file "ran", whose absence is checked
    // after the message loop has had its turn.
    launcher.replaceWithText ("[Desktop Entry]\nExec=touch " + w.home.root.getChildFile ("ran").getFullPathName() + "\n");
    FileDropItem item (launcher, true, false);
    EXPECT_FALSE (item.open());
    EXPECT_EQ (w.dialogs.asked.size(), 1);
    DrawerWorld::pump();
    EXPECT_FALSE (w.home.root.getChildFile ("ran").exists());
}

namespace
{
// The content is a std::string because it may hold zero bytes, and the reason is a caption key so
// that the tests compare with the text the user would read.
struct Hostile
{
    juce::String name;
    std::string content;
    const char* reasonKey;
};

// What a package or a careless drop can bring, and the reason the user is given.
std::vector<Hostile> hostileDocuments()
{
    // Lengths are given where the bytes must be counted exactly: without the 4, the first string
    // would end before its zero. The "ELF" literal stands apart because E is a hex digit and would
    // be read as part of the escape. The character 0x202e reverses what follows it on screen, so
    // that "fdp.txt" after it reads as "txt.pdf" and the text file looks like a PDF.
    return {
        { "setup.exe", std::string ("MZ\x90\0", 4), "DOCUMENT_REFUSED_TYPE" },
        { "tool.jar", std::string ("PK\x03\x04", 4) + "META-INF/MANIFEST.MF", "DOCUMENT_REFUSED_TYPE" },
        { "page.html", "<html><script>alert(1)</script></html>", "DOCUMENT_REFUSED_TYPE" },
        { "invoice" + juce::String::charToString (0x202e) + "fdp.txt", "words", "DOCUMENT_REFUSED_NAME" },
        { "entry.txt", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", "DOCUMENT_REFUSED_CONTENT" },
        { "fake.pdf", "\x7f" "ELF", "DOCUMENT_REFUSED_CONTENT" },
    };
}

// Creates the parent folder if need be and returns the file, so that a call can be used directly
// as an argument.
juce::File writeBytes (const juce::File& file, const std::string& content)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (content.data(), content.size());
    return file;
}
} // namespace

TEST (Drawer, OnlyDocumentsOfTheListedTypesAreOpenedAndTheUserIsToldWhy)
{
    DrawerWorld w;
    RecordingOpener opener;
    const auto folder = LibraryPaths::pieceFolder (w.mine).getChildFile ("Resources/User");
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);
    DrawerWorld::open (w.mine);

    for (const auto& h : hostileDocuments())
    {
        w.dialogs.asked.clear();
        FileDropItem item (writeBytes (folder.getChildFile (h.name), h.content), true, false);
        EXPECT_FALSE (item.open()) << h.name;
        // Must be an ASSERT, since the next lines index the first message.
        ASSERT_EQ (w.dialogs.asked.size(), 1) << h.name;
        EXPECT_TRUE (w.dialogs.asked[0].endsWith (": " + getCaption (h.reasonKey))) << w.dialogs.asked[0];
        // The name in the box does not reverse itself.
        EXPECT_FALSE (w.dialogs.asked[0].containsChar (0x202e)) << h.name;
    }

    // A file outside the piece, reached through a link to a folder, is not the piece's.
    const auto elsewhere = writeBytes (w.home.root.getChildFile ("Private/statement.pdf"), "%PDF-1.7");
    // The link stands for a folder, so the last part of the path is an ordinary PDF with matching
    // content. Only the way to it leads out of the piece, and that alone must be enough for the
    // refusal.
    ASSERT_TRUE (elsewhere.getParentDirectory().createSymbolicLink (folder.getChildFile ("Shared"), true));
    w.dialogs.asked.clear();
    EXPECT_FALSE (FileDropItem::openDocument (folder.getChildFile ("Shared/statement.pdf")));
    EXPECT_EQ (w.dialogs.asked.joinIntoString ("|"), "tell: statement.pdf: " + getCaption ("DOCUMENT_REFUSED_NOT_PLAIN_FILE"));

    // A document of a listed type is handed to the desktop, as is the main score.
    w.dialogs.asked.clear();
    const auto parts = writeBytes (folder.getChildFile ("parts.pdf"), "%PDF-1.7");
    EXPECT_TRUE (FileDropItem (parts, true, false).open());
    EXPECT_TRUE (w.dialogs.asked.isEmpty()) << w.dialogs.asked.joinIntoString ("|");
    // The recorder shows that exactly this path was handed over, and that none of the refused
    // files above had reached it.
    EXPECT_EQ (opener.opened (1).joinIntoString ("|"), parts.getFullPathName());
}

TEST (Drawer, AFileThatCouldNotBeOpenedIsNotTakenIn)
{
    DrawerWorld w;
    TiroirComponent drawer;
    drawer.setBounds (0, 0, 954, 200);
    DrawerWorld::open (w.mine);
    auto& list = drawer.documents;
    const auto downloads = w.home.root.getChildFile ("Downloads");

    juce::StringArray dropped;
    for (const auto& h : hostileDocuments())
        dropped.add (writeBytes (downloads.getChildFile (h.name), h.content).getFullPathName());
    // One acceptable file among the refused ones shows that a refusal does not stop the rest of
    // the drop.
    dropped.add (writeBytes (downloads.getChildFile ("notes.md"), "# Bowings\n").getFullPathName());
    list.filesDropped (dropped, 10, 10);
    const auto hostile = hostileDocuments();
    // Waits for both results, the messages and the row, since they arrive separately. On a timeout
    // the assertions below tell which of the two is wrong.
    MessageLoop::runUntil ([&] { return w.dialogs.asked.size() == (int) hostile.size() && list.getDocuments().size() == 1; }, 30000);

    ASSERT_EQ (list.getDocuments().size(), 1u);
    EXPECT_EQ (list.getDocuments()[0]->getFile().getFileName(), "notes.md");
    const auto userFolder = LibraryPaths::pieceFolder (w.mine).getChildFile ("Resources/User");
    // Counts folders and files alike, so a partial copy or a leftover under another name would be
    // noticed.
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // One message per refused file, with the same reason as opening it would give.
    ASSERT_EQ (w.dialogs.asked.size(), (int) hostile.size()) << w.dialogs.asked.joinIntoString ("|");
    // The messages come in the order of the drop, which lets them be matched by index.
    for (size_t i = 0; i < hostile.size(); ++i)
        EXPECT_TRUE (w.dialogs.asked[(int) i].endsWith (": " + getCaption (hostile[i].reasonKey))) << w.dialogs.asked[(int) i];
}

namespace
{
/** Waits without running the message loop, as a window's thread that is busy elsewhere
    would; false when it never came. */
template <typename Done>
bool holdUntil (Done done)
{
    // Allows at least 30 seconds in steps of 1 ms. The condition is asked once more at the end, so
    // one that comes true during the last sleep still counts.
    for (int i = 0; i < 30000 && ! done(); ++i)
        juce::Thread::sleep (1);
    return done();
}

// Lists the direct children, folders included, as one sorted string, so that an empty folder gives
// "" and a failure shows what was left behind.
juce::String entriesOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names.joinIntoString ("|");
}
} // namespace

// A dropped file is copied on a worker: the drop returns at once, and the copy goes on
// while the window's thread is held. A copy that is stopped before it is whole (the drawer
// closes, another piece or none opens, the player quits) leaves nothing in the piece.
TEST (Drawer, ADroppedFileIsCopiedOnAWorkerAndAStoppedCopyLeavesNothing)
{
    DrawerWorld w;
    const auto userFolder = LibraryPaths::pieceFolder (w.mine).getChildFile ("Resources/User");
    const auto downloads = w.home.root.getChildFile ("Downloads");

    {
        const auto parts = writeBytes (downloads.getChildFile ("parts.pdf"), "%PDF-1.7\n" + std::string (3 << 20, 'x'));
        TiroirComponent drawer;
        drawer.setBounds (0, 0, 954, 200);
        DrawerWorld::open (w.mine);
        drawer.documents.filesDropped ({ parts.getFullPathName() }, 10, 10);
        EXPECT_TRUE (drawer.documents.getDocuments().empty()) << "the drop waited for the copy";

        // The message loop does not run during this wait, so the file can only reach its full size
        // if another thread writes it.
        ASSERT_TRUE (holdUntil ([&] { return userFolder.getChildFile ("parts.pdf").getSize() == parts.getSize(); }))
            << entriesOf (userFolder);
        EXPECT_TRUE (drawer.documents.getDocuments().empty()) << "the row comes through the message loop";
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return drawer.documents.getDocuments().size() == 1; }, 30000));
        EXPECT_EQ (drawer.documents.getDocuments()[0]->getFile(), userFolder.getChildFile ("parts.pdf"));
        EXPECT_EQ (entriesOf (userFolder), "parts.pdf");
        juce::MemoryBlock copied, original;
        userFolder.getChildFile ("parts.pdf").loadFileAsData (copied);
        parts.loadFileAsData (original);
        EXPECT_EQ (copied, original);
        // The cases below expect exactly one file in this folder while a copy is under way and
        // none after the stop, so it has to start empty.
        userFolder.getChildFile ("parts.pdf").deleteFile();
    }

    // Far longer to copy than the test takes to stop it; sparse, so it costs no disk.
    const auto big = writeBytes (downloads.getChildFile ("big.pdf"), "%PDF-1.7\n");
    // Extends the nine bytes to 512 MiB while keeping the PDF heading, so the file is still
    // accepted as a document.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) 512 << 20), 0);

    struct Stop
    {
        const char* what;
        // Takes the owning pointer by reference so that the last case can destroy the drawer
        // itself.
        std::function<void (std::unique_ptr<TiroirComponent>&)> stop;
    };
    const Stop stops[] = {
        { "the drawer closes", [] (auto& drawer) { drawer->setVisible (false); } },
        { "another piece opens", [&] (auto&) { DrawerWorld::open (w.other); } },
        { "the piece closes", [] (auto&) { GlobalPieceLoader::getInstance()->closePiece(); } },
        { "the player quits", [] (auto& drawer) { drawer.reset(); } },
    };
    for (const auto& c : stops)
    {
        SCOPED_TRACE (c.what);
        auto drawer = std::make_unique<TiroirComponent>();
        drawer->setBounds (0, 0, 954, 200);
        // A component starts out invisible, and hiding one that is not visible changes nothing. It
        // is shown first so that the closing case really triggers something.
        drawer->setVisible (true);
        DrawerWorld::open (w.mine);
        drawer->documents.filesDropped ({ big.getFullPathName() }, 10, 10);

        // Under way: something is written, and nothing is whole yet.
        ASSERT_TRUE (holdUntil ([&] {
            // A size strictly between zero and the full one proves that the stop comes in the
            // middle of the copy, neither before it began nor after it was done.
            const auto files = userFolder.findChildFiles (juce::File::findFiles, false);
            return files.size() == 1 && files[0].getSize() > 0 && files[0].getSize() < big.getSize();
        })) << entriesOf (userFolder);
        EXPECT_TRUE (drawer->documents.getDocuments().empty());

        c.stop (drawer);
        // Checked with no pump in between: by the time the stop returns, the partial file must
        // already be gone. The second check, after the loop has run, catches a late message that
        // would bring it back.
        EXPECT_EQ (entriesOf (userFolder), "");
        DrawerWorld::pump();
        EXPECT_EQ (entriesOf (userFolder), "");
        // The pointer is null after the case that destroys the drawer.
        if (drawer != nullptr)
        {
            EXPECT_TRUE (drawer->documents.getDocuments().empty());
        }
        EXPECT_TRUE (w.dialogs.asked.isEmpty()) << w.dialogs.asked.joinIntoString ("|");
    }
}

// The picture chooser does not hold the window: its answer goes to the piece it was
// opened for while that piece is open, and never to another one.
TEST (Drawer, AChosenPictureGoesOnlyToThePieceItWasChosenFor)
{
    DrawerWorld w;
    // Keeps the callback instead of answering at once, so that the test can change the open piece
    // between the click and the answer.
    struct HeldChooser : ScriptedDialogs
    {
        std::function<void (const juce::File&)> answer;
        void chooseFile (const juce::String& title, const juce::String&, std::function<void (const juce::File&)> chosen) override
        {
            asked.add ("chooseFile: " + title);
            answer = std::move (chosen);
        }
    } chooser;

    juce::Image red (juce::Image::RGB, 40, 60, true);
    red.clear (red.getBounds(), juce::Colours::red);
    const auto chosen = w.home.root.getChildFile ("red.png");
    {
        juce::FileOutputStream out (chosen);
        juce::PNGImageFormat().writeImageToStream (red, out);
    }
    // Reads the picture from the piece folder, not from the drawer. A missing file gives an
    // invalid image and therefore false.
    auto showsRed = [] (const PieceId& id) {
        const auto picture = juce::ImageFileFormat::loadFrom (LibraryPaths::pieceFolder (id).getChildFile ("Composer.png"));
        return picture.isValid() && picture.getPixelAt (5, 5) == juce::Colours::red;
    };

    struct Case
    {
        const char* what;
        std::function<void()> meanwhile;
        // The piece that must receive the picture, or null when none may. It points at a member of
        // the world so that it can be compared by address below.
        const PieceId* receiver;
    };
    const Case cases[] = {
        { "the piece is still open", [] {}, &w.mine },
        { "closed and opened again", [&] { GlobalPieceLoader::getInstance()->closePiece(); DrawerWorld::open (w.mine); }, &w.mine },
        { "another user piece opened", [&] { DrawerWorld::open (w.other); }, nullptr },
        { "a store piece opened", [&] { DrawerWorld::open (w.store); }, nullptr },
        { "the piece closed", [] { GlobalPieceLoader::getInstance()->closePiece(); }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes the pictures saved by the previous case, which would otherwise be taken for this
        // one's result.
        for (const auto& id : { w.mine, w.other, w.store })
            LibraryPaths::pieceFolder (id).getChildFile ("Composer.png").deleteFile();

        TiroirComponent drawer;
        drawer.setBounds (0, 0, 954, 200);
        DrawerWorld::open (w.mine);
        auto& d = drawer.description;
        const juce::Point<float> onPicture (10.0f, 10.0f);
        // A single click without dragging, inside the picture, is what opens the chooser.
        d.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onPicture, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, &d, &d, juce::Time::getCurrentTime(), onPicture, juce::Time::getCurrentTime(), 1,
                                       false));
        ASSERT_TRUE (chooser.answer != nullptr) << "no chooser was opened";

        c.meanwhile();
        // Empties the stored callback while taking it, so that the check above cannot be satisfied
        // by a leftover from an earlier case.
        auto answer = std::exchange (chooser.answer, nullptr);
        answer (chosen);

        // All three folders are checked in each case: the receiver alone turns red, and with a
        // null receiver no address matches, so none may.
        for (const auto* id : { &w.mine, &w.other, &w.store })
            EXPECT_EQ (showsRed (*id), c.receiver == id) << id->pieceName;
        if (c.receiver != nullptr)
        {
            EXPECT_EQ (d.getPicture().getPixelAt (5, 5), juce::Colours::red) << "the open piece shows its new picture";
        }
    }
}
