/*
 * Judges a file by its name, its kind on disk and its content, and reports the first problem
 * found. The extension selects a Type, which decides how the content is tested: binary types by a
 * signature in the first 512 bytes, ZIP-based ones also by their first entry, and texts by reading
 * them whole. checkFile runs these steps in order, the name tests before the file system is
 * touched and the content tests after the file is closed. Its flag separates a file about to be
 * opened from one about to be copied.
 */
#include "core/DocumentCheck.h"

#include "core/StrictUtf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Several extensions can share a value, and none means the extension is not accepted. A new value
// needs a row in the table of typeOf and a content test in headFits, zipFits or the text branch of
// checkFile; without the test its files are refused.
enum class Type
{
    none,
    pdf,
    png,
    jpeg,
    gif,
    webp,
    text,
    wav,
    aiff,
    flac,
    ogg,
    mp3,
    mpeg4,
    musicXml,
    compressedMusicXml,
    openDocumentText,
    openDocumentSheet,
    officeXml,
    oldWord,
    rtf
};

Type typeOf (const juce::String& fileName)
{
    // Only the part after the last dot counts: "score.pdf.exe" is looked up as "exe" and gives
    // none. A name without a dot, or ending in one, gives none as well.
    const int dot = fileName.lastIndexOfChar ('.');
    if (dot < 0)
        return Type::none;
    const auto extension = fileName.substring (dot + 1).toLowerCase();

    static const std::pair<const char*, Type> types[] = {
        { "pdf", Type::pdf },        { "png", Type::png },
        { "jpg", Type::jpeg },       { "jpeg", Type::jpeg },
        { "gif", Type::gif },        { "webp", Type::webp },
        { "txt", Type::text },       { "md", Type::text },
        { "markdown", Type::text },  { "wav", Type::wav },
        { "aif", Type::aiff },       { "aiff", Type::aiff },
        { "flac", Type::flac },      { "ogg", Type::ogg },
        { "oga", Type::ogg },        { "opus", Type::ogg },
        { "mp3", Type::mp3 },        { "m4a", Type::mpeg4 },
        { "mp4", Type::mpeg4 },      { "musicxml", Type::musicXml },
        { "xml", Type::musicXml },   { "mxl", Type::compressedMusicXml },
        { "odt", Type::openDocumentText }, { "ods", Type::openDocumentSheet },
        { "docx", Type::officeXml }, { "xlsx", Type::officeXml },
        { "doc", Type::oldWord },    { "rtf", Type::rtf },
    };
    for (const auto& [name, type] : types)
        if (extension == name)
            return type;
    return Type::none;
}

// These types are read whole, up to maxTextBytes, and tested as text; the others are judged by
// their first bytes.
bool isTextType (Type type)
{
    return type == Type::text || type == Type::musicXml;
}

// Shared by isSafeName and printableName, so the characters that make a name fail are the ones
// shown replaced.
bool refusedCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)                   // C0, DEL and C1 controls
        || c == 0x061c || c == 0x200e || c == 0x200f                // direction marks
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) // embeddings, overrides, isolates
        || c == 0x2028 || c == 0x2029;                              // line and paragraph separators
}

//==============================================================================
// Signatures of the binary types, on the first bytes of the file.

struct Head
{
    const unsigned char* bytes;
    size_t size;

    bool has (size_t offset, const void* expected, size_t length) const
    {
        // A signature that would run past the end of the head does not match, so short files need
        // no separate length test.
        return offset + length <= size && std::memcmp (bytes + offset, expected, length) == 0;
    }
    // The length comes from strlen, so a signature holding a zero byte needs the form with an
    // explicit length.
    bool has (size_t offset, const char* expected) const { return has (offset, expected, std::strlen (expected)); }
    // Little-endian, as ZIP stores its numbers: the bytes 04 03 give 0x0304. Past the end of the
    // head the result is 0.
    unsigned int u16 (size_t offset) const { return offset + 2 <= size ? (unsigned int) (bytes[offset] | (bytes[offset + 1] << 8)) : 0u; }
};

/** The first entry of a ZIP archive: its name and stored data, as far as the head holds
    them, and whether its extra field carries the Java archive marker 0xCAFE. */
struct FirstZipEntry
{
    bool valid = false;
    std::string name, data;
    bool javaMarker = false;
};

FirstZipEntry firstZipEntry (const Head& head)
{
    FirstZipEntry entry;
    // A local file header has 30 fixed bytes before the name. This test also keeps the direct
    // reads of bytes 18 to 21 below within the head.
    if (! head.has (0, "PK\x03\x04", 4) || head.size < 30)
        return entry;

    const size_t nameLength = head.u16 (26), extraLength = head.u16 (28);
    const size_t nameStart = 30, extraStart = nameStart + nameLength, dataStart = extraStart + extraLength;
    // A name that does not fit in the head leaves the entry invalid, and zipFits then refuses the
    // file.
    if (extraStart > head.size)
        return entry;
    entry.name.assign (reinterpret_cast<const char*> (head.bytes + nameStart), nameLength);

    // Each extra field is a two-byte id, a two-byte length and that many bytes. The step is at
    // least 4, so the loop ends even when a length is 0.
    for (size_t at = extraStart; at + 4 <= juce::jmin (dataStart, head.size); at += 4 + head.u16 (at + 2))
        if (head.u16 (at) == 0xcafe)
            entry.javaMarker = true;

    // Only an uncompressed entry can be compared as it stands; for a compressed one data stays
    // empty. A "mimetype" entry without extra field has its data at 30 + 8 = 38, and the 39
    // characters of the OpenDocument text type end at 77, well inside the 512 bytes read.
    const bool stored = head.u16 (8) == 0;
    if (stored && dataStart <= head.size)
    {
        const size_t storedSize = (size_t) head.bytes[18] | ((size_t) head.bytes[19] << 8) | ((size_t) head.bytes[20] << 16)
                                | ((size_t) head.bytes[21] << 24);
        const size_t available = juce::jmin (storedSize, head.size - dataStart);
        entry.data.assign (reinterpret_cast<const char*> (head.bytes + dataStart), available);
    }
    entry.valid = true;
    return entry;
}

// The Java marker refuses the archive whatever its type. After that the first entry decides: an
// Office document passes with "[Content_Types].xml" but not with "META-INF/MANIFEST.MF", while a
// compressed MusicXML file may start with a META-INF entry only under the exact name of its
// container file.
bool zipFits (Type type, const Head& head)
{
    const auto entry = firstZipEntry (head);
    if (! entry.valid || entry.javaMarker)
        return false;

    switch (type)
    {
        case Type::openDocumentText:
            return entry.name == "mimetype" && entry.data == "application/vnd.oasis.opendocument.text";
        case Type::openDocumentSheet:
            return entry.name == "mimetype" && entry.data == "application/vnd.oasis.opendocument.spreadsheet";
        case Type::compressedMusicXml:
            return (entry.name == "mimetype" && entry.data == "application/vnd.recordare.musicxml")
                || entry.name == "META-INF/container.xml";
        case Type::officeXml:
            return ! juce::String (entry.name).startsWithIgnoreCase ("META-INF");
        default:
            return false;
    }
}

bool headFits (Type type, const Head& head)
{
    switch (type)
    {
        case Type::pdf: return head.has (0, "%PDF-");
        case Type::png: return head.has (0, "\x89PNG\r\n\x1a\n", 8);
        case Type::jpeg: return head.has (0, "\xff\xd8\xff", 3);
        case Type::gif: return head.has (0, "GIF87a") || head.has (0, "GIF89a");
        // Bytes 4 to 7 of a RIFF file hold its size, which varies, so the form name is compared at
        // offset 8. WAV and AIFF below work the same way.
        case Type::webp: return head.has (0, "RIFF") && head.has (8, "WEBP");
        case Type::wav: return (head.has (0, "RIFF") || head.has (0, "RF64")) && head.has (8, "WAVE");
        case Type::aiff: return head.has (0, "FORM") && (head.has (8, "AIFF") || head.has (8, "AIFC"));
        case Type::flac: return head.has (0, "fLaC");
        case Type::ogg: return head.has (0, "OggS");
        case Type::mp3:
            // An ID3 tag, or an MPEG audio frame: 11 bits of sync and a layer that is not reserved.
            return head.has (0, "ID3") || (head.size >= 2 && head.bytes[0] == 0xff && (head.bytes[1] & 0xe0) == 0xe0 && (head.bytes[1] & 0x06) != 0);
        case Type::mpeg4: return head.has (4, "ftyp");
        case Type::oldWord: return head.has (0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
        case Type::rtf: return head.has (0, "{\\rtf");
        case Type::openDocumentText:
        case Type::openDocumentSheet:
        case Type::compressedMusicXml:
        case Type::officeXml: return zipFits (type, head);
        case Type::none:
        case Type::text:
        // checkFile sends the text types to their own tests, so they have no signature here.
        case Type::musicXml: return false;
    }
    return false;
}

//==============================================================================
// Texts.

/** Well-formed UTF-8 without controls other than tab, CR and LF. */
bool isPlainText (const unsigned char* bytes, size_t size)
{
    if (! StrictUtf8::isValid (bytes, size))
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        const auto b = bytes[i];
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7f)
            return false;
        // In UTF-8 these controls take two bytes: U+0085 is c2 85 and is refused, while U+00A9 is
        // c2 a9 and passes. The bytes are already known to be well formed, so c2 can only be the
        // first byte of a character.
        if (b == 0xc2 && i + 1 < size && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9f) // U+0080 to U+009F
            return false;
    }
    return true;
}

// The byte-order mark goes before the blanks are trimmed, so a "#!" or "<" behind both still
// counts as the beginning.
juce::String startOfText (const juce::String& text)
{
    auto start = text.getCharPointer();
    if (*start == 0xfeff)
        ++start;
    return juce::String (start).trimStart();
}

bool holdsDesktopEntry (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto trimmed = line.trimStart();
        // The names are compared as prefixes because an action's group carries more text, as in
        // "[Desktop Action New]". Indentation is removed first, so it does not hide a group line.
        if (trimmed.startsWith ("[Desktop Entry") || trimmed.startsWith ("[KDE Desktop Entry") || trimmed.startsWith ("[Desktop Action"))
            return true;
    }
    return false;
}

bool plainTextFits (const juce::String& text)
{
    const auto start = startOfText (text);
    return ! start.startsWith ("#!") && ! start.startsWithChar ('<') && ! holdsDesktopEntry (text);
}

/** The prologue of a MusicXML score: an optional declaration, comments and one DOCTYPE
    without internal subset, then a score-partwise or score-timewise root. */
bool musicXmlFits (const juce::String& text)
{
    // Searched in lower case over the whole text, so capitals make no difference; a score that
    // merely mentions one of these words in a comment is refused too.
    const auto lower = text.toLowerCase();
    for (const char* refused : { "xml-stylesheet", "www.w3.org/1999/xhtml", "www.w3.org/2000/svg" })
        if (lower.contains (refused))
            return false;

    auto rest = startOfText (text);
    // A blank or "?>" must follow the name. "<?xml-model" is therefore not taken for the
    // declaration, and since nothing below skips it either, such a text is refused.
    if (rest.startsWith ("<?xml ") || rest.startsWith ("<?xml?>") || rest.startsWith ("<?xml\t") || rest.startsWith ("<?xml\r")
        || rest.startsWith ("<?xml\n"))
    {
        const int end = rest.indexOf ("?>");
        if (end < 0)
            return false;
        rest = rest.substring (end + 2).trimStart();
    }

    for (;;)
    {
        if (rest.startsWith ("<!--"))
        {
            // The search starts after the four opening characters, because in "<!-->" the closing
            // mark would otherwise overlap the opening one.
            const int end = rest.indexOf (4, "-->");
            if (end < 0)
                return false;
            rest = rest.substring (end + 3).trimStart();
        }
        else if (rest.startsWith ("<!DOCTYPE"))
        {
            const int end = rest.indexOfChar ('>');
            // With an internal subset, the first '>' usually belongs to a declaration inside it,
            // but the '[' stands before that point and is found.
            if (end < 0 || rest.substring (0, end).containsChar ('['))
                return false;
            rest = rest.substring (end + 1).trimStart();
        }
        else
        {
            break;
        }
    }

    for (const char* root : { "<score-partwise", "<score-timewise" })
    {
        if (rest.startsWith (root))
        {
            // The name must end here, so "<score-partwise2" does not pass. If the text stops right
            // after the name, next is the null character and the result is false.
            const auto next = rest[(int) std::strlen (root)];
            return next == '>' || next == '/' || juce::CharacterFunctions::isWhitespace (next);
        }
    }
    return false;
}

//==============================================================================
/** Opens a file to read without following a link at its end (when asked) and without
    blocking on a FIFO; -1 when it cannot. */
int openToRead (const juce::String& path, bool followLinks)
{
    // O_NOFOLLOW makes open fail with ELOOP on a link, which checkFile reports as notPlainFile.
    return ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
}

// Reads until limit or the end of the file, since a single read may return less than asked. The
// buffer takes its full size before the first read, so the caller has to bound limit.
bool readUpTo (int fd, std::vector<unsigned char>& data, size_t limit)
{
    data.resize (limit);
    size_t total = 0;
    while (total < limit)
    {
        const auto got = ::read (fd, data.data() + total, limit - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += (size_t) got;
    }
    data.resize (total);
    return true;
}
} // namespace

//==============================================================================
bool DocumentCheck::isSafeName (const juce::String& fileName)
{
    // The encoding is tested before the loop, which walks the name character by character and
    // relies on it being well formed.
    if (fileName.isEmpty() || ! StrictUtf8::isValid (fileName))
        return false;
    for (auto c : fileName)
        if (refusedCharacter (c))
            return false;
    return true;
}

juce::String DocumentCheck::printableName (const juce::String& fileName)
{
    // A malformed name cannot be split into characters dependably, so a single U+FFFD stands for
    // the whole of it.
    if (! StrictUtf8::isValid (fileName))
        return juce::String::charToString (0xfffd);
    juce::String shown;
    for (auto c : fileName)
        shown += juce::String::charToString (refusedCharacter (c) ? (juce::juce_wchar) 0xfffd : c);
    return shown;
}

DocumentCheck::Problem DocumentCheck::check (const juce::File& file)
{
    return checkFile (file, true);
}

DocumentCheck::Problem DocumentCheck::checkBeforeCopy (const juce::File& file)
{
    return checkFile (file, false);
}

DocumentCheck::Problem DocumentCheck::checkFile (const juce::File& file, bool forOpening)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Problem::notPlainFile;
    if (! isSafeName (file.getFileName()))
        return Problem::unsafeName;
    const auto type = typeOf (file.getFileName());
    if (type == Type::none)
        return Problem::typeNotAllowed;

    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat info {};
    // lstat describes a link itself, which is not a regular file and so is refused for opening;
    // stat describes what the link leads to, which is what a copy would hold.
    const int found = forOpening ? ::lstat (path.toRawUTF8(), &info) : ::stat (path.toRawUTF8(), &info);
    if (found != 0 || ! S_ISREG (info.st_mode))
        return Problem::notPlainFile;
    // One bit is enough: mode 0744 is refused because of the owner's.
    if (forOpening && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return Problem::executable;

    const int fd = openToRead (path, ! forOpening);
    if (fd < 0)
        return errno == ELOOP ? Problem::notPlainFile : Problem::unreadable;

    auto problem = Problem::none;
    std::vector<unsigned char> data;
    // Asked again of the open descriptor, because the name may lead to another file by now. It
    // also renews info, so the size used below belongs to the file being read. The size limit has
    // to come before readUpTo, which allocates all it is asked for.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        problem = Problem::notPlainFile;
    else if (isTextType (type) && (size_t) info.st_size > maxTextBytes)
        problem = Problem::unreadable;
    else if (! readUpTo (fd, data, isTextType (type) ? (size_t) info.st_size + 1 : (size_t) 512)) // one more shows growth
        problem = Problem::unreadable;
    ::close (fd);
    if (problem != Problem::none)
        return problem;

    if (! isTextType (type))
        return headFits (type, { data.data(), data.size() }) ? Problem::none : Problem::contentMismatch;

    // A text of 100 bytes is read with a limit of 101; receiving 101 means its size has changed
    // and the check would not cover all of it.
    if (data.size() > (size_t) info.st_size)
        return Problem::unreadable; // it grew while it was read
    if (! isPlainText (data.data(), data.size()))
        return Problem::contentMismatch;
    // The JUCE string is built only after the bytes have passed as strict UTF-8, which JUCE does
    // not check for itself.
    juce::String text;
    StrictUtf8::toString (data.data(), data.size(), text);
    const bool fits = type == Type::text ? plainTextFits (text) : musicXmlFits (text);
    return fits ? Problem::none : Problem::contentMismatch;
}
