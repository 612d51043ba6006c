/*
 * Turns a folder or an archive of bookmarks into a list folder, in stages that each pass on what
 * survived their checks. run unpacks an archive so that both kinds of source become a folder,
 * listFiles names the candidates in it, and run drops those the destination already has. readFile
 * then fetches each remaining file with checks of its own, since the folder may have changed after
 * the listing, and the bytes go to a staging folder. The last stage is a rename: of the whole
 * staging folder for a new list, or file by file into an existing one.
 */
#include "bookmarks/BookmarkListImport.h"

#include "core/FileReplacement.h"
#include "core/SafeArchive.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "core/StrictUtf8.h"
#include "pieces/InterruptedWrites.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr const char* markerPath = "Contents/PkgInfo";
constexpr const char* bookmarksFolderName = "Bookmarks";
constexpr const char* bookmarkExtension = ".qntb";

/** A descriptor closed when it goes. */
struct Descriptor
{
    explicit Descriptor (int fd) noexcept : fd (fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int release() noexcept { return std::exchange (fd, -1); }

    int fd;
};

/** The folder itself may be reached through a link (it is the one the caller named);
    nothing below it is. */
int openFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    return path.isEmpty() ? -1 : ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens one step below an open folder. O_NOFOLLOW guards just the last component of a path, so
// name has to be a single component; callers go down one folder at a time for that reason.
int openChildFolder (int parent, const char* name)
{
    return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/** True when something, a dangling link included, is at the path. */
bool somethingAt (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::String BookmarkListImport::listFiles (const juce::File& listFolder, juce::Array<Entry>& entries)
{
    entries.clear();
    const Descriptor root (openFolder (listFolder));
    if (root.fd < 0)
        return "cannot read the folder " + listFolder.getFullPathName();

    {
        const Descriptor contents (openChildFolder (root.fd, "Contents"));
        struct stat info {};
        // A marker that is missing, too large or not a regular file is no error: it is left out of
        // the entries, and run writes one for a new list.
        if (contents.fd >= 0 && ::fstatat (contents.fd, "PkgInfo", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
            && (juce::uint64) info.st_size <= maxMarkerBytes)
            entries.add ({ markerPath, (juce::int64) info.st_size });
    }

    Descriptor bookmarks (openChildFolder (root.fd, bookmarksFolderName));
    // A folder without a "Bookmarks" folder to open still counts as a list: the entries then hold
    // the marker at most, and the empty string means success.
    if (bookmarks.fd < 0)
        return {};
    // fdopendir takes the descriptor over only when it succeeds. On failure bookmarks still owns
    // it and closes it on return.
    DIR* const folder = ::fdopendir (bookmarks.fd);
    if (folder == nullptr)
        return "cannot read the folder " + listFolder.getFullPathName() + "/" + bookmarksFolderName;
    bookmarks.release(); // closedir closes it

    juce::String failure;
    int seen = 0, found = 0;
    while (const auto* item = ::readdir (folder))
    {
        const auto length = std::strlen (item->d_name);
        if (std::strcmp (item->d_name, ".") == 0 || std::strcmp (item->d_name, "..") == 0)
            continue;
        // Counted before the filters below, so a folder full of unrelated files ends the walk as
        // well. With the limit at 40000, entry 40001 gives up.
        if (++seen > maxFolderEntries)
        {
            failure = "the list's bookmark folder holds more than " + juce::String (maxFolderEntries) + " files";
            break;
        }

        juce::String name;
        // The name is kept as text and turned back into bytes when readFile opens it, so a name
        // that is not strict UTF-8 is passed over. The extension is compared with its case:
        // "a.QNTB" is left out.
        if (! StrictUtf8::toString (item->d_name, length, name) || name.startsWithChar ('.') || ! name.endsWith (bookmarkExtension)
            || SafePath::checkName (name).isNotEmpty())
            continue;

        // Looked at, never opened: a link, a pipe or a device is left where it is.
        struct stat info {};
        if (::fstatat (::dirfd (folder), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode)
            || (juce::uint64) info.st_size > maxBookmarkBytes)
            continue;

        if (++found > maxBookmarks)
        {
            failure = "the list holds more than " + juce::String (maxBookmarks) + " bookmarks";
            break;
        }
        entries.add ({ juce::String (bookmarksFolderName) + "/" + name, (juce::int64) info.st_size });
    }
    ::closedir (folder);

    if (failure.isNotEmpty())
    {
        entries.clear();
        return failure;
    }
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.path < b.path; });
    return {};
}

bool BookmarkListImport::readFile (const juce::File& listFolder, const juce::String& path, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    if (SafePath::checkName (path, SafePath::Depth::relativePath).isNotEmpty())
        return false;
    // For "Bookmarks/a.qntb" the parts are "Bookmarks" and "a.qntb": the loop opens each part but
    // the last as a folder, and the last is opened as the file.
    const auto parts = juce::StringArray::fromTokens (path, "/", "");

    Descriptor folder (openFolder (listFolder));
    for (int i = 0; i + 1 < parts.size() && folder.fd >= 0; ++i)
    {
        // parent takes over the current descriptor and closes it at the end of the pass, after the
        // child has been opened relative to it. A failed open leaves -1 in folder, which ends the
        // loop.
        const Descriptor parent (folder.release());
        folder.fd = openChildFolder (parent.fd, parts[i].toRawUTF8());
    }
    if (folder.fd < 0)
        return false;

    // Non-blocking: a pipe put there since the file was listed cannot stall the read.
    const Descriptor file (::openat (folder.fd, parts[parts.size() - 1].toRawUTF8(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    // fstat asks the descriptor that is read below, so the type and size checked belong to the
    // very file opened, whatever happens to its name.
    if (file.fd < 0 || ::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::uint64) info.st_size > maxBytes)
        return false;

    // One byte more than fstat gave shows a file that grew meanwhile.
    const auto expected = (size_t) info.st_size;
    // For a file of 100 bytes the buffer holds 101: a total of 101 means growth and fails, 100 is
    // the usual case, and fewer means the file shrank, which is accepted. An empty file gives a
    // total of 0 and succeeds.
    data.setSize (expected + 1);
    size_t total = 0;
    while (total < data.getSize())
    {
        const auto got = ::read (file.fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            if (got < 0)
                total = data.getSize(); // reported as a failure below
            break;
        }
        total += (size_t) got;
    }
    if (total > expected)
    {
        data.reset();
        return false;
    }
    data.setSize (total);
    return true;
}

BookmarkListImport::Outcome BookmarkListImport::run (const juce::File& source, const juce::File& destination,
                                                     const std::function<bool()>& shouldStop)
{
    Outcome outcome;
    auto fail = [&outcome] (const juce::String& why) {
        outcome.failure = why;
        outcome.bookmarksAdded = 0;
        return outcome;
    };
    auto stopped = [&shouldStop] { return shouldStop && shouldStop(); };

    if (destination == juce::File())
        return fail ("there is no list to import into");
    const auto sourcePath = source.getFullPathName();
    struct stat info {};
    if (sourcePath.isEmpty() || ::stat (sourcePath.toRawUTF8(), &info) != 0)
        return fail ("there is nothing at " + sourcePath);
    const bool isFolder = S_ISDIR (info.st_mode);
    if (! isFolder && ! S_ISREG (info.st_mode))
        return fail (sourcePath + " is neither a file nor a folder");

    const auto lists = destination.getParentDirectory();
    if (! lists.createDirectory())
        return fail ("cannot create " + lists.getFullPathName());

    // Hidden folders beside the lists (no list name begins with a dot), removed whatever
    // happens; the staging folder is gone already when it became the list.
    const auto tag = InterruptedWrites::listImportPrefix + FileReplacement::randomTag();
    // The random tag keeps two imports running at once out of each other's folders. Both folders
    // sit in the lists folder because rename cannot move across volumes.
    const auto scratch = SafePath::join (lists, tag + "-archive");
    const auto staging = SafePath::join (lists, tag + "-list");
    if (scratch == juce::File() || staging == juce::File())
        return fail ("cannot make a scratch folder in " + lists.getFullPathName());
    // Set up before anything is unpacked, so each return below, one after a half-finished
    // extraction included, removes both folders. The false keeps the deletion from following
    // links.
    struct Cleanup
    {
        juce::File scratch, staging;
        ~Cleanup()
        {
            scratch.deleteRecursively (false);
            staging.deleteRecursively (false);
        }
    } cleanup { scratch, staging };

    auto folder = source;
    if (! isFolder)
    {
        const auto unpacked = SafeArchive::extract (source, scratch, shouldStop);
        if (! unpacked)
            return fail ("the archive cannot be imported: " + unpacked.failure);
        folder = scratch;
    }

    juce::Array<Entry> entries;
    if (const auto why = listFiles (folder, entries); why.isNotEmpty())
        return fail (why);

    bool destinationExists = false;
    // lstat does not follow a link, so a link in the list's place is refused even when it leads to
    // a folder.
    if (::lstat (destination.getFullPathName().toRawUTF8(), &info) == 0)
    {
        if (! S_ISDIR (info.st_mode))
            return fail ("\"" + destination.getFileName() + "\" in " + lists.getFullPathName() + " is not a list folder");
        destinationExists = true;
    }

    // A list of that name keeps the files it has.
    juce::Array<Entry> wanted;
    juce::int64 bytes = 0;
    for (const auto& entry : entries)
    {
        if (destinationExists)
        {
            const auto there = SafePath::join (destination, entry.path, SafePath::Depth::relativePath);
            if (there == juce::File() || somethingAt (there))
                continue;
        }
        wanted.add (entry);
        bytes += entry.size;
    }

    const auto available = lists.getBytesFreeOnVolume();
    // JUCE reports 0 when the free space cannot be found out, and the check is then left out. The
    // margin is 16 MiB: 5 MiB of files on a volume with 20 MiB free are refused, since 21 is more
    // than 20.
    if (available > 0 && bytes + freeSpaceMargin > available)
        return fail ("the list needs " + juce::File::descriptionOfSizeInBytes (bytes) + " but only "
                     + juce::File::descriptionOfSizeInBytes (available) + " are free");

    juce::StringArray written;
    auto write = [&] (const juce::String& path, const void* data, size_t size) {
        const auto out = SafePath::join (staging, path, SafePath::Depth::relativePath);
        if (out == juce::File() || ! out.getParentDirectory().createDirectory() || ! FileReplacement::replaceWithData (out, data, size))
            return false;
        written.add (path);
        return true;
    };

    for (const auto& entry : wanted)
    {
        if (stopped())
            return fail ("cancelled");
        const bool isMarker = entry.path == markerPath;
        juce::MemoryBlock data;
        if (! readFile (folder, entry.path, isMarker ? maxMarkerBytes : maxBookmarkBytes, data))
            continue; // changed since it was listed
        if (! isMarker)
        {
            // Parsing is a test only. The bytes as read are what gets written, so the document is
            // not reformatted on its way in.
            const auto document = SafeXml::parse (data.getData(), data.getSize(), SafeXml::Kind::bookmark);
            if (! document || ! document.root->hasTagName ("BOOKMARK"))
                continue;
        }
        if (! write (entry.path, data.getData(), data.getSize()))
            return fail ("cannot write into " + lists.getFullPathName());
        if (! isMarker)
            ++outcome.bookmarksAdded;
    }
    if (stopped())
        return fail ("cancelled");

    if (! destinationExists)
    {
        // A new list is a whole list even when the source lacked its marker.
        if (! written.contains (markerPath) && ! write (markerPath, "BNDL", 4))
            return fail ("cannot write into " + lists.getFullPathName());
        SafePath::join (staging, bookmarksFolderName).createDirectory();
        // One rename makes the finished list appear whole. It fails when a folder with files in it
        // has taken the name meanwhile, and the staged files are then moved one at a time.
        if (std::rename (staging.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return outcome;
        // The list appeared meanwhile: it gains what it lacks, as any list of that name.
    }

    for (const auto& path : written)
    {
        const auto target = SafePath::join (destination, path, SafePath::Depth::relativePath);
        // Checked again just before the move, because rename silently replaces a file at the
        // target. A file skipped here stays in staging and is removed with it.
        if (target == juce::File() || somethingAt (target) || ! target.getParentDirectory().createDirectory())
            continue;
        const auto staged = SafePath::join (staging, path, SafePath::Depth::relativePath);
        if (std::rename (staged.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            return fail ("cannot write into " + destination.getFullPathName());
    }
    return outcome;
}
