/*
 * Checks how DocumentCheck judges a document by its name, its content and the kind of file it is.
 * The first test writes each row of a table to a temporary folder and expects the same verdict
 * from check and checkBeforeCopy. The second uses special files, where the two can differ. The
 * last covers how names are shown and which are accepted. The helpers build ZIP data, names with
 * special characters and the folder itself.
 */
#include <gtest/gtest.h>

#include "core/DocumentCheck.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Problem = DocumentCheck::Problem;

// Turns a verdict into its name, so that a failed comparison prints words instead of raw enum
// values. A new Problem value needs a case here, or it would be shown as "?".
const char* describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none: return "none";
        case Problem::notPlainFile: return "notPlainFile";
        case Problem::executable: return "executable";
        case Problem::unsafeName: return "unsafeName";
        case Problem::typeNotAllowed: return "typeNotAllowed";
        case Problem::contentMismatch: return "contentMismatch";
        case Problem::unreadable: return "unreadable";
    }
    return "?";
}

/** The local header of a ZIP archive's first entry, stored, with its data. */
std::string zipEntry (const std::string& name, const std::string& data, const std::string& extra = {})
{
    // Writes the low byte first, as ZIP headers require: 20 becomes the bytes 14 00 in hex. The
    // four-byte form below puts the low half before the high half.
    auto u16 = [] (size_t v) { return std::string { (char) (v & 0xff), (char) ((v >> 8) & 0xff) }; };
    auto u32 = [&] (size_t v) { return u16 (v & 0xffff) + u16 (v >> 16); };
    // The fixed part is 30 bytes, followed by the name, the extra field and the data. An entry
    // named "mimetype" without an extra field thus has its data at offset 38. Both sizes are equal
    // because the data is stored uncompressed. The checksum is left at 0 and no central directory
    // follows, so the accepted rows hold only while the check reads no more than this first
    // entry's name and data.
    return std::string ("PK\x03\x04", 4) + u16 (20) + u16 (0) + u16 (0) + u16 (0) + u16 (0) + u32 (0) + u32 (data.size())
         + u32 (data.size()) + u16 (name.size()) + u16 (extra.size()) + name + extra + data;
}

// Takes the special character as a number, which keeps invisible or direction-changing characters
// out of the source. The parts around it are decoded as UTF-8.
juce::String withCharacter (const char* before, juce::juce_wchar c, const char* after)
{
    return juce::String::fromUTF8 (before) + juce::String::charToString (c) + juce::String::fromUTF8 (after);
}

// createTempFile only chooses a free name, so the constructor has to make the directory. The
// destructor removes it with everything the test put inside.
struct Folder
{
    const juce::File root = juce::File::createTempFile ("check");
    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }

    // Writes exactly content.size() bytes, so zero bytes inside the content are kept.
    juce::File write (const juce::String& name, const std::string& content) const
    {
        const auto f = root.getChildFile (name);
        f.replaceWithData (content.data(), content.size());
        if (content.empty())
            f.create(); // replaceWithData removes the file instead
        return f;
    }
};

const std::string musicXmlPrologue = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                     "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                                     "\"http://www.musicxml.org/dtds/partwise.dtd\">\n";
} // namespace

// The rows also show the finer rules. The extension is matched without regard to case (photo.JPG,
// page.HTM) and only the last one counts (score.pdf.exe). An empty text file is fine, but an empty
// PDF lacks its signature. In an Office or OpenDocument file the first ZIP entry decides, and its
// mimetype must fit the extension: the spreadsheet type passes as sheet.ods and fails as
// sheet.odt.
TEST (DocumentCheck, TypesAreTakenFromTheNameAndConfirmedByTheContent)
{
    Folder folder;
    struct Case
    {
        juce::String name;
        // A plain literal ends at its first zero byte, so a row that depends on such bytes gives
        // its length. In zero.md, "a\0b" with length 3 keeps the zero and is refused; without the
        // length it would be the harmless text "a". Some literals are split in two because a hex
        // escape takes in every hex digit that follows, such as the A of AIFF or the f of ftyp.
        std::string content;
        // A row should fail for one reason only. The unsafeName rows have an allowed extension and
        // a matching signature, and the contentMismatch rows have an ordinary name and an allowed
        // extension. A type that is not allowed is reported as such even where the content truly
        // fits it, as in setup.exe.
        Problem expected;
    };
    const Case cases[] = {
        // The listed types with their signatures.
        { "score.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", Problem::none },
        { "cover.png", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Problem::none },
        { "photo.JPG", "\xff\xd8\xff\xe0\0\x10JFIF", Problem::none },
        { "moving.gif", "GIF89a\x01\0\x01\0", Problem::none },
        { "picture.webp", std::string ("RIFF\x1a\0\0\0WEBPVP8 ", 16), Problem::none },
        { "notes.txt", "Bar 12: slower.\r\n\tSecond line, caf\xc3\xa9.\n", Problem::none },
        { "notes.md", "# Rehearsal\n\n- *tutti* from bar 40\n", Problem::none },
        { "empty.txt", "", Problem::none },
        { "take.wav", std::string ("RIFF\x24\0\0\0WAVEfmt ", 16), Problem::none },
        { "take.aiff", std::string ("FORM\0\0\0\x24" "AIFFCOMM", 16), Problem::none },
        { "take.flac", std::string ("fLaC\0\0\0\x22", 8), Problem::none },
        { "take.ogg", std::string ("OggS\0\x02", 6), Problem::none },
        { "tagged.mp3", "ID3\x04\0\0\0\0\0\0", Problem::none },
        { "frame.mp3", "\xff\xfb\x90\x64", Problem::none },
        { "film.mp4", std::string ("\0\0\0\x18" "ftypisom", 12), Problem::none },
        { "score.musicxml", musicXmlPrologue + "<score-partwise version=\"4.0\"><part-list/></score-partwise>\n", Problem::none },
        { "score.xml", "<!-- exported --><score-timewise\n version=\"3.1\"/>", Problem::none },
        { "score.mxl", zipEntry ("META-INF/container.xml", "<container/>"), Problem::none },
        { "typed.mxl", zipEntry ("mimetype", "application/vnd.recordare.musicxml"), Problem::none },
        { "text.odt", zipEntry ("mimetype", "application/vnd.oasis.opendocument.text"), Problem::none },
        { "sheet.ods", zipEntry ("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), Problem::none },
        { "letter.docx", zipEntry ("[Content_Types].xml", "<Types/>"), Problem::none },
        { "table.xlsx", zipEntry ("_rels/.rels", "<Relationships/>"), Problem::none },
        { "old.doc", "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", Problem::none },
        { "letter.rtf", "{\\rtf1\\ansi Hello}", Problem::none },

        // Types that are not documents, whatever they hold.
        { "setup.exe", std::string ("MZ\x90\0", 4), Problem::typeNotAllowed },
        { "tool.jar", zipEntry ("META-INF/MANIFEST.MF", "Main-Class: A\n"), Problem::typeNotAllowed },
        { "page.html", "<html></html>", Problem::typeNotAllowed },
        { "page.HTM", "<html></html>", Problem::typeNotAllowed },
        { "drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", Problem::typeNotAllowed },
        { "open.desktop", "[Desktop Entry]\nExec=sh\n", Problem::typeNotAllowed },
        { "run.sh", "echo\n", Problem::typeNotAllowed },
        { "score.pdf.exe", "%PDF-1.7", Problem::typeNotAllowed },
        { "README", "words", Problem::typeNotAllowed },

        // Names that disguise their type or hold controls.
        { withCharacter ("invoice", 0x202e, "fdp.pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("left", 0x202a, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("mark", 0x200e, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("mark", 0x200f, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("isolate", 0x2066, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("isolate", 0x2069, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("arabic", 0x061c, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("tab", '\t', ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("escape", 0x1b, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("control", 0x85, ".pdf"), "%PDF-1.7", Problem::unsafeName },
        { withCharacter ("Dvo", 0x0159, "\xc3\xa1k.pdf"), "%PDF-1.7", Problem::none },

        // Contents that are not what the name says.
        { "fake.pdf", "\x7f" "ELF\x02\x01", Problem::contentMismatch },
        { "fake.png", "GIF89a", Problem::contentMismatch },
        { "fake.wav", std::string ("RIFF\x24\0\0\0" "AVI LIST", 16), Problem::contentMismatch },
        { "empty.pdf", "", Problem::contentMismatch },
        { "short.mp3", "\xff", Problem::contentMismatch },
        { "reserved.mp3", "\xff\xf9\x90\x64", Problem::contentMismatch },
        { "entry.txt", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", Problem::contentMismatch },
        { "bom.txt", "\xef\xbb\xbf\n  [Desktop Entry]\nExec=sh\n", Problem::contentMismatch },
        { "later.md", "# Notes\n[Desktop Entry]\nExec=sh\n", Problem::contentMismatch },
        { "script.txt", "#!/bin/sh\nid\n", Problem::contentMismatch },
        { "page.txt", "\n <html><script>alert(1)</script></html>", Problem::contentMismatch },
        { "escape.txt", "red \x1b[31m text", Problem::contentMismatch },
        { "c1.txt", "next \xc2\x85 line", Problem::contentMismatch },
        { "latin1.txt", "caf\xe9", Problem::contentMismatch },
        { "overlong.txt", "\xc0\xaf", Problem::contentMismatch },
        { "zero.md", std::string ("a\0b", 3), Problem::contentMismatch },
        { "jar.docx", zipEntry ("META-INF/MANIFEST.MF", "Main-Class: A\n"), Problem::contentMismatch },
        { "marked.xlsx", zipEntry ("A.class", "\xca\xfe\xba\xbe", std::string ("\xfe\xca\0\0", 4)), Problem::contentMismatch },
        { "sheet.odt", zipEntry ("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), Problem::contentMismatch },
        { "bare.odt", zipEntry ("content.xml", "<office/>"), Problem::contentMismatch },
        { "jar.mxl", zipEntry ("META-INF/MANIFEST.MF", "Main-Class: A\n"), Problem::contentMismatch },
        { "notzip.docx", "%PDF-1.7", Problem::contentMismatch },
        { "page.xml", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>", Problem::contentMismatch },
        { "styled.musicxml", "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?><score-partwise/>",
          Problem::contentMismatch },
        { "inner.musicxml",
          musicXmlPrologue + "<score-partwise><h:script xmlns:h=\"http://www.w3.org/1999/xhtml\">x</h:script></score-partwise>",
          Problem::contentMismatch },
        { "svg.xml", "<score-partwise><svg xmlns=\"http://www.w3.org/2000/svg\"/></score-partwise>", Problem::contentMismatch },
        { "subset.xml", "<!DOCTYPE score-partwise [<!ENTITY a \"b\">]><score-partwise/>", Problem::contentMismatch },
        { "lookalike.xml", "<score-partwiseX/>", Problem::contentMismatch },
        { "other.xml", "<settings/>", Problem::contentMismatch },
        { "unclosed.xml", "<!-- <score-partwise/>", Problem::contentMismatch },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.write (c.name, c.content);
        // The verdicts are compared as text through describe, and the row's name is added to tell
        // which case failed.
        EXPECT_STREQ (describe (DocumentCheck::check (file)), describe (c.expected)) << c.name;
        // What may be opened may be dropped, and the reverse.
        EXPECT_STREQ (describe (DocumentCheck::checkBeforeCopy (file)), describe (c.expected)) << c.name;
    }
}

TEST (DocumentCheck, OnlyARegularFileOfItsOwnWithoutExecutePermissionIsOpened)
{
    Folder folder;
    const auto score = folder.write ("score.pdf", "%PDF-1.7");

    // Has the same extension and content as score.pdf, so only the execute permission can cause a
    // different verdict.
    const auto program = folder.write ("run.pdf", "%PDF-1.7");
    program.setExecutePermission (true);

    const auto link = folder.root.getChildFile ("link.pdf");
    // The link points at the accepted score, which shows that check refuses the link itself and
    // not what it leads to.
    ASSERT_TRUE (score.createSymbolicLink (link, true));

    const auto pipe = folder.root.getChildFile ("pipe.txt");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The check must recognise the kind of file without such an open, or this test would hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const auto subfolder = folder.root.getChildFile ("folder.pdf");
    subfolder.createDirectory();

    const auto large = folder.root.getChildFile ("large.txt");
    large.create();
    // Growing the file with truncate gives it one byte more than the limit without writing any
    // data. It reads as zero bytes, which would be a contentMismatch as in zero.md, so the
    // expected unreadable shows that the size is decided first.
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), (off_t) DocumentCheck::maxTextBytes + 1), 0);

    struct Case
    {
        juce::File file;
        // Two expectations are needed because opening uses the file as it stands, while copying
        // makes a new one. They differ only for the program and the link.
        Problem toOpen, toCopy;
    };
    const Case cases[] = {
        { score, Problem::none, Problem::none },
        // The copy of a program or of a link's target is a plain document.
        { program, Problem::executable, Problem::none },
        { link, Problem::notPlainFile, Problem::none },
        { pipe, Problem::notPlainFile, Problem::notPlainFile },
        { subfolder, Problem::notPlainFile, Problem::notPlainFile },
        { folder.root.getChildFile ("absent.pdf"), Problem::notPlainFile, Problem::notPlainFile },
        { juce::File(), Problem::notPlainFile, Problem::notPlainFile },
        { large, Problem::unreadable, Problem::unreadable },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (describe (DocumentCheck::check (c.file)), describe (c.toOpen)) << c.file.getFileName();
        EXPECT_STREQ (describe (DocumentCheck::checkBeforeCopy (c.file)), describe (c.toCopy)) << c.file.getFileName();
    }
}

TEST (DocumentCheck, NamesAreShownWithoutTheirDisguise)
{
    // Each unsafe character is replaced by one U+FFFD and not dropped, so the reader sees that
    // something was there. An ordinary accented letter stays as it is.
    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_EQ (DocumentCheck::printableName (withCharacter ("invoice", 0x202e, "fdp.exe")), "invoice" + replacement + "fdp.exe");
    EXPECT_EQ (DocumentCheck::printableName (withCharacter ("a", '\n', "b.txt")), "a" + replacement + "b.txt");
    EXPECT_EQ (DocumentCheck::printableName (withCharacter ("Dvo", 0x0159, "ak.pdf")), withCharacter ("Dvo", 0x0159, "ak.pdf"));
    // An empty name is refused, while spaces and brackets are accepted.
    EXPECT_FALSE (DocumentCheck::isSafeName (""));
    EXPECT_TRUE (DocumentCheck::isSafeName ("score (2).pdf"));
}
