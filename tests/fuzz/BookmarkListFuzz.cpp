// A bookmark list folder from someone else, imported as the player imports one, then read
// as the player reads a list. The input describes a small folder tree:
//
//     flags (1 byte: bit 0 = a list of that name is there already)
//     entries: kind (1 byte: 0 file, 1 folder, 2 symbolic link, 3 pipe),
//              name length (1 byte), name (raw bytes, '/' between folders),
//              content length (2 bytes, little-endian), content (a file's bytes, a link's target)
//
// Names reach the disk as raw bytes (overlong UTF-8, "~", a backslash, control characters);
// only what no folder can hold ("", "." and ".." as a component) leaves an entry out.

#include "bookmarks/Bookmark.h"
#include "bookmarks/BookmarkListImport.h"
#include "core/FolderListing.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "core/StrictUtf8.h"
#include "FuzzScratch.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int maxEntries = 64;
const char* const keptBookmark = "<BOOKMARK PIECE_NAME=\"A_B_C\" COMPOSER_NAME=\"A\"><GLOBAL_STATE/></BOOKMARK>";

[[noreturn]] void fail() { __builtin_trap(); }

struct Reader
{
    const std::uint8_t* data;
    std::size_t size, at = 0;

    bool has (std::size_t count) const { return size - at >= count; }
    std::uint8_t byte() { return data[at++]; }
    std::string bytes (std::size_t count)
    {
        count = std::min (count, size - at);
        std::string text (reinterpret_cast<const char*> (data + at), count);
        at += count;
        return text;
    }
};

/** Makes one entry below root, folders on the way included, relative to descriptors so
    that no component is read as anything but its own bytes and no link is followed. */
void materialise (int root, int kind, const std::string& name, const std::string& content)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size())
    {
        const auto end = std::min (name.find ('/', start), name.size());
        parts.push_back (name.substr (start, end - start));
        start = end + 1;
    }
    for (const auto& part : parts)
        if (part.empty() || part == "." || part == ".." || part.find ('\0') != std::string::npos)
            return;

    int folder = ::dup (root);
    for (std::size_t i = 0; i + 1 < parts.size() && folder >= 0; ++i)
    {
        ::mkdirat (folder, parts[i].c_str(), 0755);
        const int child = ::openat (folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close (folder);
        folder = child;
    }
    if (folder < 0)
        return;

    const auto& last = parts.back();
    switch (kind)
    {
        case 0:
            if (const int fd = ::openat (folder, last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); fd >= 0)
            {
                if (::write (fd, content.data(), content.size()) < 0)
                    break;
                ::close (fd);
            }
            break;
        case 1:
            ::mkdirat (folder, last.c_str(), 0755);
            break;
        case 2:
            if (content.find ('\0') == std::string::npos)
                ::symlinkat (content.c_str(), folder, last.c_str());
            break;
        default:
            ::mkfifoat (folder, last.c_str(), 0644);
            break;
    }
    ::close (folder);
}

/** The bytes of the regular file at path below folder, reached without following any
    link; false when there is none. */
bool regularFileBytes (const juce::File& folder, const juce::String& path, juce::MemoryBlock& bytes)
{
    bytes.reset();
    int at = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto parts = juce::StringArray::fromTokens (path, "/", "");
    for (int i = 0; i + 1 < parts.size() && at >= 0; ++i)
    {
        const int child = ::openat (at, parts[i].toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close (at);
        at = child;
    }
    if (at < 0)
        return false;
    const int fd = ::openat (at, parts[parts.size() - 1].toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close (at);
    struct stat info {};
    const bool regular = fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    if (regular)
    {
        char buffer[4096];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            bytes.append (buffer, (size_t) got);
    }
    if (fd >= 0)
        ::close (fd);
    return regular;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Reader input { data, size };
    const bool listExists = (input.byte() & 1) != 0;

    const auto source = fuzzScratchFolder().getChildFile ("source/In.qntl");
    const auto lists = fuzzScratchFolder().getChildFile ("lists");
    const auto destination = lists.getChildFile ("In.qntl");
    const auto sourceTree = fuzzScratchFolder().getChildFile ("source");
    struct Cleanup
    {
        juce::File sourceTree, lists;
        ~Cleanup()
        {
            removeFuzzTree (sourceTree);
            removeFuzzTree (lists);
        }
    } cleanup { sourceTree, lists };
    source.createDirectory();
    lists.createDirectory();

    {
        const int root = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            fail();
        for (int count = 0; count < maxEntries && input.has (4); ++count)
        {
            const int kind = input.byte() & 3;
            const auto name = input.bytes (input.byte());
            if (! input.has (2))
                break;
            const std::size_t length = input.byte() | (std::size_t) input.byte() << 8;
            materialise (root, kind, name, input.bytes (length));
        }
        ::close (root);
    }

    // The list of that name the user has already: its files stay as they are.
    if (listExists)
    {
        destination.getChildFile ("Contents").createDirectory();
        destination.getChildFile ("Bookmarks").createDirectory();
        destination.getChildFile ("Contents/PkgInfo").replaceWithText ("MINE");
        destination.getChildFile ("Bookmarks/kept.qntb").replaceWithText (keptBookmark);
    }

    const auto outcome = BookmarkListImport::run (source, destination);

    // Only the list itself is left in the lists folder: the scratch and staging folders
    // are gone whatever happened, and a failed import of a new list leaves nothing.
    FolderListing::Options everything;
    everything.links = everything.others = true;
    const auto left = FolderListing::list (lists, everything);
    const bool listThere = left.size() == 1 && left[0].name == "In.qntl" && left[0].kind == FolderListing::Kind::folder;
    if (outcome.failure.isNotEmpty() ? (listExists != listThere || (! listExists && ! left.empty())) : ! listThere)
        fail();
    if (! listThere)
        return 0;

    // The list holds its marker and its bookmark files, nothing else: each a regular file
    // with the bytes of the source's own regular file of that path (never one reached
    // through a link), each bookmark a well-formed UTF-8 name of a bookmark document.
    std::map<juce::String, FolderListing::Kind> top, contents, bookmarks;
    int notText = 0;
    for (const auto& entry : FolderListing::list (destination, everything, &notText))
        top[entry.name] = entry.kind;
    for (const auto& entry : FolderListing::list (destination.getChildFile ("Contents"), everything, &notText))
        contents[entry.name] = entry.kind;
    for (const auto& entry : FolderListing::list (destination.getChildFile ("Bookmarks"), everything, &notText))
        bookmarks[entry.name] = entry.kind;
    if (notText > 0)
        fail();
    const std::map<juce::String, FolderListing::Kind> listTop { { "Contents", FolderListing::Kind::folder },
                                                                { "Bookmarks", FolderListing::Kind::folder } };
    const std::map<juce::String, FolderListing::Kind> listContents { { "PkgInfo", FolderListing::Kind::file } };
    if (top != listTop || contents != listContents)
        fail();

    juce::MemoryBlock marker, sourceMarker;
    if (! regularFileBytes (destination, "Contents/PkgInfo", marker))
        fail();
    if (listExists)
    {
        if (marker.toString() != "MINE")
            fail();
    }
    else if (regularFileBytes (source, "Contents/PkgInfo", sourceMarker) && sourceMarker.getSize() <= BookmarkListImport::maxMarkerBytes)
    {
        if (! sameBytes (marker, sourceMarker))
            fail();
    }
    else if (marker.toString() != "BNDL")
    {
        fail();
    }

    int added = 0;
    for (const auto& [name, kind] : bookmarks)
    {
        if (kind != FolderListing::Kind::file || name.startsWithChar ('.') || ! name.endsWith (".qntb")
            || SafePath::checkName (name).isNotEmpty() || ! StrictUtf8::isValid (name))
            fail();
        juce::MemoryBlock copied, original;
        if (! regularFileBytes (destination, "Bookmarks/" + name, copied))
            fail();
        if (listExists && name == "kept.qntb")
        {
            if (copied.toString() != keptBookmark)
                fail();
            continue;
        }
        if (! regularFileBytes (source, "Bookmarks/" + name, original)
            || ! sameBytes (copied, original) || original.getSize() > BookmarkListImport::maxBookmarkBytes)
            fail();
        const auto document = SafeXml::parse (copied.getData(), copied.getSize(), SafeXml::Kind::bookmark);
        if (! document || ! document.root->hasTagName ("BOOKMARK"))
            fail();
        ++added;
    }
    if (added != outcome.bookmarksAdded)
        fail();

    // Read as the player reads a list: its bookmark files by name, each file's piece.
    FolderListing::Options bookmarkFiles;
    bookmarkFiles.folders = bookmarkFiles.hidden = false;
    bookmarkFiles.suffixes = { ".qntb" };
    for (const auto& file : FolderListing::files (destination.getChildFile ("Bookmarks"), bookmarkFiles))
    {
        const auto bookmark = Bookmark::fromFile (file);
        if (! StrictUtf8::isValid (bookmark.fullName()))
            fail();
    }
    return 0;
}
