/*
 * Checks how documents enter a piece's Resources folders and which files may be opened from there.
 * The tests build a throwaway folder tree, run PieceDocuments or DocumentCheck on real files in
 * it, and then look at what the folders hold, names and text together, so a stray, lost or
 * overwritten file shows as well as a wrong return value. A refusal is a default juce::File from
 * PieceDocuments, or a Problem other than none from DocumentCheck. Sizes and information lines are
 * tested on plain values, without files.
 */
#include <gtest/gtest.h>

#include "core/DocumentCheck.h"
#include "pieces/PieceDocuments.h"

#include <sys/stat.h>

namespace
{
// root is declared first because piece and outside are built from it, and members are initialised
// in declaration order. The destructor removes the tree even when an ASSERT leaves a test early.
struct PieceFolder
{
    const juce::File root = juce::File::createTempFile ("documents");
    const juce::File piece = root.getChildFile ("Piece.qnt");
    const juce::File outside = root.getChildFile ("Downloads");

    PieceFolder()
    {
        // createTempFile only picks an unused name, so root itself comes into being here, as the
        // missing parent of piece.
        piece.createDirectory();
        outside.createDirectory();
    }
    ~PieceFolder() { root.deleteRecursively(); }

    // Paths are relative to root, not to piece, so a file inside the piece needs the Piece.qnt/
    // prefix. A file already there gets the new text.
    juce::File file (const juce::String& relative, const juce::String& text) const
    {
        const auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    // Entries are sorted so that the result does not depend on directory order. The sort is
    // case-sensitive and goes by character: "(" comes before ".", so notes(2).txt stands before
    // notes.txt. Hidden files are listed too, so a leftover one would break a comparison.
    juce::StringArray names (const juce::String& folder) const
    {
        juce::StringArray list;
        for (const auto& f : piece.getChildFile ("Resources").getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*"))
            list.add (f.getFileName() + "=" + f.loadFileAsString());
        list.sort (false);
        return list;
    }
};
} // namespace

TEST (PieceDocuments, ADroppedDocumentNeverReplacesOneOfTheSameName)
{
    PieceFolder p;
    const auto notes = p.file ("Downloads/notes.txt", "first");
    EXPECT_EQ (PieceDocuments::addDocument (p.piece, notes, "User").getFileName(), "notes.txt");
    // The source changes between the two drops so that the contents tell which copy is which.
    notes.replaceWithText ("second");
    EXPECT_EQ (PieceDocuments::addDocument (p.piece, notes, "User").getFileName(), "notes(2).txt");
    EXPECT_EQ (p.names ("User").joinIntoString ("|"), "notes(2).txt=second|notes.txt=first");

    // Nothing to copy, or no piece: no document.
    EXPECT_EQ (PieceDocuments::addDocument (p.piece, p.outside.getChildFile ("gone.txt"), "User"), juce::File());
    EXPECT_EQ (PieceDocuments::addDocument (p.root.getChildFile ("None.qnt"), notes, "User"), juce::File());

    // A named pipe dropped as a document is not copied: reading it would wait for ever.
    const auto pipe = p.outside.getChildFile ("pipe.txt");
    // An ASSERT, since without the pipe the next call would only repeat the missing-file case
    // above.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (PieceDocuments::addDocument (p.piece, pipe, "User"), juce::File());
    EXPECT_EQ (p.names ("User").joinIntoString ("|"), "notes(2).txt=second|notes.txt=first");
}

TEST (PieceDocuments, ANewMainScoreKeepsTheFormerOneAsAUserDocument)
{
    PieceFolder p;
    p.file ("Piece.qnt/Resources/Partition/score.pdf", "%PDF-old");
    p.file ("Piece.qnt/Resources/User/score.pdf", "%PDF-user's own");
    const auto chosen = p.file ("Piece.qnt/Resources/User/parts.pdf", "%PDF-parts");

    // The chosen file lies in the piece's own User folder and has left it afterwards: the listing
    // of User below has no parts.pdf.
    const auto score = PieceDocuments::defineAsMainScore (p.piece, chosen);
    EXPECT_EQ (score.getFileName(), "parts.pdf");
    EXPECT_EQ (p.names ("Partition").joinIntoString ("|"), "parts.pdf=%PDF-parts");
    // The former score took a free name beside the user's file of the same name.
    EXPECT_EQ (p.names ("User").joinIntoString ("|"), "score(2).pdf=%PDF-old|score.pdf=%PDF-user's own");

    // A copy that cannot be made changes nothing.
    const auto missing = p.piece.getChildFile ("Resources/User/missing.pdf");
    // The current score must still be in Partition afterwards: a failed change must not cost the
    // piece the score it had.
    EXPECT_EQ (PieceDocuments::defineAsMainScore (p.piece, missing), juce::File());
    EXPECT_EQ (p.names ("Partition").joinIntoString ("|"), "parts.pdf=%PDF-parts");
}

TEST (PieceDocuments, OnlyPlainDocumentsAreHandedToTheDesktop)
{
    PieceFolder p;
    struct Case
    {
        const char* name;
        const char* content;
        bool executable;
        bool safe;
    };
    // run.pdf has the same content as score.pdf, so the execute permission alone makes it unsafe.
    // script.txt and program.pdf have ordinary extensions and no such permission, so their first
    // bytes must give them away. The ELF literal is split because a hex escape takes in every hex
    // digit that follows, and E is one.
    const Case cases[] = {
        { "score.pdf", "%PDF-1.4", false, true },
        { "notes.txt", "hello", false, true },
        { "run.pdf", "%PDF-1.4", true, false },
        { "launcher.desktop", "[Desktop Entry]\nExec=sh\n", false, false },
        { "script.txt", "#!/bin/sh\nrm -rf ~\n", false, false },
        { "program.pdf", "\x7f" "ELF....", false, false },
    };
    for (const auto& c : cases)
    {
        const auto f = p.file (juce::String ("Piece.qnt/Resources/User/") + c.name, c.content);
        if (c.executable)
            f.setExecutePermission (true);
        // Only passing or failing is compared, so a row does not pin which Problem is reported.
        EXPECT_EQ (DocumentCheck::check (f) == DocumentCheck::Problem::none, c.safe) << c.name;
    }
    EXPECT_NE (DocumentCheck::check (p.piece), DocumentCheck::Problem::none) << "a folder";
    EXPECT_NE (DocumentCheck::check (p.piece.getChildFile ("absent.pdf")), DocumentCheck::Problem::none);
    const auto link = p.piece.getChildFile ("Resources/User/link.pdf");
    // The target is a file the table expects to pass, so a refusal here is about the link itself.
    p.piece.getChildFile ("Resources/User/score.pdf").createSymbolicLink (link, true);
    EXPECT_NE (DocumentCheck::check (link), DocumentCheck::Problem::none) << "a link";
}

// A dropped file's name, or a former score's, is joined to the piece's folder as a name
// only: JUCE's getChildFile would read a leading "~" as a home folder and copy the file
// out of the piece (to the working folder, for a user that does not exist).
TEST (PieceDocuments, DocumentNamesStayInsideTheirFolder)
{
    PieceFolder p;
    const auto workingFolder = p.root.getChildFile ("working");
    workingFolder.createDirectory();
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    // The working folder belongs to the whole process, so it is remembered and put back at the
    // end. An empty one is used meanwhile, so that anything written there by mistake can be
    // counted.
    workingFolder.setAsCurrentWorkingDirectory();

    const std::pair<const char*, const char*> dropped[] = {
        { "~notes.txt", "" },                 // refused
        { "~", "" },                          // refused
        { "-rf.txt", "-rf.txt" },
        { "notes (draft).txt", "notes (draft).txt" },
        { ".hidden.txt", ".hidden.txt" },
    };
    for (auto [name, copy] : dropped)
    {
        // The joined text begins with Downloads/, not with the tilde, so the source really is
        // created under the odd name.
        const auto source = p.file (juce::String ("Downloads/") + name, "text");
        const auto added = PieceDocuments::addDocument (p.piece, source, "User");
        EXPECT_EQ (added.getFileName(), juce::String (copy)) << name;
        // A refused name gives a default File, which has no folder to compare.
        if (added != juce::File())
        {
            EXPECT_EQ (added.getParentDirectory(), p.piece.getChildFile ("Resources/User")) << name;
        }
    }

    // A former main score whose name may not be joined keeps its extension in the user's folder.
    p.file ("Piece.qnt/Resources/Partition/~old.pdf", "%PDF-old");
    const auto chosen = p.file ("Downloads/new.pdf", "%PDF-new");
    EXPECT_EQ (PieceDocuments::defineAsMainScore (p.piece, chosen).getFileName(), "new.pdf");
    EXPECT_EQ (p.names ("Partition").joinIntoString ("|"), "new.pdf=%PDF-new");
    // ~old.pdf falls back to the base name score and keeps .pdf. Only membership is tested,
    // because User also holds the copies accepted in the loop above.
    EXPECT_TRUE (p.names ("User").contains ("score.pdf=%PDF-old")) << p.names ("User").joinIntoString ("|");

    previousWorkingFolder.setAsCurrentWorkingDirectory();
    EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PieceDocuments, ACopiedDocumentIsNeverAProgram)
{
    PieceFolder p;
    const auto source = p.file ("Downloads/score.pdf", "%PDF-1.7");
    source.setExecutePermission (true);
    const auto copy = PieceDocuments::addDocument (p.piece, source, "User");
    ASSERT_TRUE (copy.existsAsFile());
    // A file with execute permission fails this check whatever its content, as run.pdf does above,
    // so passing means the copy did not inherit the permission.
    EXPECT_EQ (DocumentCheck::check (copy), DocumentCheck::Problem::none);
}

TEST (PieceDocuments, SizesAndInformationLines)
{
    // Units are decimal: below 1000 the exact count is shown, above it one decimal. 999949 is
    // 999.949 KB and rounds to 999.9 KB. GB is the largest unit, so 5000000000000 stays 5000.0 GB.
    const std::pair<juce::int64, const char*> sizes[] = {
        { 0, "0 bytes" }, { 1, "1 byte" }, { 2, "2 bytes" }, { 999, "999 bytes" }, { 1000, "1.0 KB" }, { 1500, "1.5 KB" },
        { 999949, "999.9 KB" }, { 1000000, "1.0 MB" }, { 105303066, "105.3 MB" }, { 2500000000LL, "2.5 GB" },
        { 5000000000000LL, "5000.0 GB" },
    };
    for (auto [bytes, text] : sizes)
        EXPECT_EQ (PieceDocuments::sizeText (bytes), text) << bytes;

    // The month in the stored date counts from zero, so 5 is June.
    EXPECT_EQ (PieceDocuments::informationText ("Eulenburg", "2016 5 24", "1.2", 1500, 13),
               "Info Score: Eulenburg\r\nDate: 24 Jun 2016\r\nVersion: 1.2\r\nFile size: 1.5 KB\r\nNumber of audio channels: 13");
    const auto withoutInfo = PieceDocuments::informationText ({}, "not a date", "1.0", 1, 0);
    EXPECT_TRUE (withoutInfo.startsWith ("Date: ")) << withoutInfo;
    EXPECT_TRUE (withoutInfo.endsWith ("\r\nVersion: 1.0\r\nFile size: 1 byte\r\nNumber of audio channels: 0")) << withoutInfo;
    // A date beyond the calendar shows as no date, like text that is not a date.
    EXPECT_EQ (PieceDocuments::informationText ({}, "2147483647 11 31", "1.0", 1, 0), withoutInfo);
}

// A copy runs in chunks under a hidden name and takes its own name only when whole: one
// stopped half-way leaves nothing, and a file that took the name meanwhile is kept.
TEST (PieceDocuments, ACopyIsPlacedOnlyWhenWholeAndNeverOverAFileThatArrivedMeanwhile)
{
    PieceFolder p;
    // With the nine bytes of the PDF header line this makes three full chunks and 19 bytes, so a
    // whole copy takes four. The stop values 2 and 4 in the table rest on that.
    const auto bytes = 3 * PieceDocuments::copyChunkBytes + 10;
    const auto source = p.file ("Downloads/parts.pdf", "%PDF-1.7\n" + juce::String::repeatedString ("x", bytes));
    const auto folder = p.piece.getChildFile ("Resources/User");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* what;
        int stopAfterChunk;        // 0: never
        bool nameTakenMeanwhile;
        const char* expected;      // what the folder holds afterwards
    };
    const Case cases[] = {
        { "left alone", 0, false, "parts.pdf=copy" },
        { "stopped half-way", 2, false, "" },
        { "stopped after the last chunk", 4, false, "" },
        { "the name taken during the copy", 0, true, "parts(2).pdf=copy|parts.pdf=meanwhile" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        int chunks = 0;
        bool sawPartial = false;
        PieceDocuments::CopyControl control;
        // progress counts the chunks and this reads the count. The stop after chunk 4 comes when
        // all bytes are written, so the copy has to ask once more before it takes its final name.
        control.shouldStop = [&] { return c.stopAfterChunk > 0 && chunks >= c.stopAfterChunk; };
        control.progress = [&] (juce::int64 copied, juce::int64 total) {
            ++chunks;
            EXPECT_EQ (total, source.getSize());
            EXPECT_LE (copied, total);
            const auto inFolder = folder.findChildFiles (juce::File::findFiles, false);
            // Looked at before parts.pdf is written below, so on the first chunk the partial copy
            // is the only file in the folder. Once seen, the flag stays set.
            sawPartial = sawPartial || (inFolder.size() >= 1 && PieceDocuments::isPartialCopy (inFolder.getLast()));
            if (c.nameTakenMeanwhile && chunks == 1)
                folder.getChildFile ("parts.pdf").replaceWithText ("meanwhile");
        };

        const auto copy = PieceDocuments::copyIntoFolder (source, folder, control);
        EXPECT_TRUE (sawPartial) << "the copy was written under its own name";
        EXPECT_EQ (copy != juce::File(), c.stopAfterChunk == 0);
        juce::StringArray held;
        // A file of the source's size is shown as "copy" to keep its long text out of the
        // comparison; "meanwhile" is far too short to be mistaken for it.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            held.add (f.getFileName() + "=" + (f.getSize() == source.getSize() ? "copy" : f.loadFileAsString()));
        held.sort (false);
        EXPECT_EQ (held.joinIntoString ("|"), c.expected);
    }
}
