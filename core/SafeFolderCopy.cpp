/*
 * Copies a folder tree in two passes. The first lists and vets the entries without writing, the
 * second creates the target and copies them in list order. Scan::walk puts a folder in the flat
 * list before its contents, so the copy can create each parent just in time. The scan's byte total
 * decides the free-space check, and each size it recorded is compared with what is later opened
 * and read. Once the target exists, every failure leaves through one lambda that deletes it.
 */
#include "core/SafeFolderCopy.h"

#include "core/FileReplacement.h"
#include "core/RegularFileStream.h"
#include "core/SafePath.h"
#include "core/StrictUtf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace
{
struct Entry
{
    // Relative to the resolved source with no leading '/', as in "a/b.wav"; the same text locates
    // the entry under both source and target.
    juce::String relativePath; // '/'-separated, every name checked
    bool isFolder = false;
    // Zero for a folder. For a file, the bytes seen by the scan, which the copy must match
    // exactly.
    juce::int64 size = 0;
};

/** Lists a folder's tree into entries, refusing what is not a plain file or folder. */
class Scan
{
public:
    // Only a reference to the callback is kept, so it must outlive the scan.
    Scan (const std::function<bool()>& stop) : shouldStop (stop) {}

    // Returns an empty string on success, else the reason. A folder is read to its end and closed
    // before its subfolders are entered, so one directory handle is open at a time however deep
    // the tree is. The folder first passed in has depth 0.
    juce::String walk (const juce::String& folderPath, const juce::String& relative, int depth)
    {
        if (shouldStop && shouldStop())
            return "cancelled";

        DIR* dir = ::opendir (folderPath.toRawUTF8());
        if (dir == nullptr)
            return "the folder " + (relative.isEmpty() ? folderPath : relative) + " cannot be read";
        const int dirFd = ::dirfd (dir);

        juce::String problem;
        std::vector<std::pair<juce::String, bool>> children;
        while (const auto* item = ::readdir (dir))
        {
            const char* raw = item->d_name;
            if (std::strcmp (raw, ".") == 0 || std::strcmp (raw, "..") == 0)
                continue;
            // The raw bytes are tested before a juce::String is made from them.
            if (! StrictUtf8::isValid (raw))
            {
                problem = "a name in " + (relative.isEmpty() ? juce::String ("the folder") : relative) + " is not valid UTF-8";
                break;
            }
            const auto name = juce::String::fromUTF8 (raw);
            const auto path = relative.isEmpty() ? name : relative + "/" + name;
            if (const auto why = SafePath::checkName (name); why.isNotEmpty())
            {
                problem = "\"" + path + "\" is refused: " + why;
                break;
            }

            // Looked up through the open directory without following links, so a link shows up as
            // a link and not as the file it leads to.
            struct stat info {};
            if (::fstatat (dirFd, raw, &info, AT_SYMLINK_NOFOLLOW) != 0)
            {
                problem = "\"" + path + "\" cannot be read";
                break;
            }
            if (S_ISLNK (info.st_mode))
            {
                problem = "\"" + path + "\" is a symbolic link";
                break;
            }
            if (! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode))
            {
                problem = "\"" + path + "\" is not a plain file or folder";
                break;
            }
            // The list is shared by the whole recursion, so the limit covers the tree, not one
            // folder. With 20000 allowed, the 20001st entry is refused before it is added.
            if ((int) entries.size() >= SafeFolderCopy::maxEntries)
            {
                problem = "the folder holds more than " + juce::String (SafeFolderCopy::maxEntries) + " entries";
                break;
            }

            const bool isFolder = S_ISDIR (info.st_mode);
            entries.push_back ({ path, isFolder, isFolder ? 0 : (juce::int64) info.st_size });
            total += entries.back().size;
            if (total > SafeFolderCopy::maxTotalBytes)
            {
                problem = "the folder holds more than " + juce::File::descriptionOfSizeInBytes (SafeFolderCopy::maxTotalBytes);
                break;
            }
            if (isFolder)
                children.push_back ({ name, true });
        }
        ::closedir (dir);
        // Refusals break out of the loop instead of returning, so that the handle is closed first.
        if (problem.isNotEmpty())
            return problem;

        for (const auto& [name, isFolder] : children)
        {
            const auto path = relative.isEmpty() ? name : relative + "/" + name;
            // For "a/b/c.wav", "b" is walked at depth 2. With a limit of 32, a folder at depth 32
            // is still read and one at 33 is refused.
            if (depth + 1 > SafeFolderCopy::maxDepth)
                return "\"" + path.substring (0, 80) + "...\" is more than " + juce::String (SafeFolderCopy::maxDepth) + " folders deep";
            if (auto why = walk (folderPath + "/" + name, path, depth + 1); why.isNotEmpty())
                return why;
        }
        return {};
    }

    std::vector<Entry> entries;
    juce::int64 total = 0;

private:
    const std::function<bool()>& shouldStop;
};

// Follows every link on the path, the last one included. Empty when the path does not resolve or
// its real form is not valid UTF-8. The buffer is allocated by realpath and must go back through
// free.
juce::String realPathOf (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    juce::String path;
    const bool valid = StrictUtf8::toString (resolved, std::strlen (resolved), path);
    std::free (resolved);
    return valid ? path : juce::String();
}
} // namespace

SafeFolderCopy::Result SafeFolderCopy::copy (const juce::File& source, const juce::File& target,
                                             const std::function<bool()>& shouldStop)
{
    Result result;
    bool createdTarget = false;
    // Deletes only what this call created: until createdTarget is set, whatever lies at the target
    // is left alone. The counts in the result keep what was copied before the failure.
    auto fail = [&] (const juce::String& why) {
        if (createdTarget)
            target.deleteRecursively (false);
        result.ok = false;
        result.failure = why;
        return result;
    };

    struct stat info {};
    // lstat also finds a dangling link, which counts as already there.
    if (target == juce::File() || ::lstat (target.getFullPathName().toRawUTF8(), &info) == 0)
        return fail ("the folder " + target.getFullPathName() + " is already there");

    // A link given as the source is resolved once, here. All later source paths are built on the
    // result, so links matter only below it.
    const auto sourcePath = realPathOf (source);
    if (sourcePath.isEmpty() || ::stat (sourcePath.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return fail ("\"" + source.getFullPathName() + "\" is not a folder");

    Scan scan (shouldStop);
    if (const auto why = scan.walk (sourcePath, {}, 0); why.isNotEmpty())
        return fail (why);

    if (! target.getParentDirectory().createDirectory())
        return fail ("cannot create " + target.getParentDirectory().getFullPathName());
    // JUCE returns 0 when the free space is unknown, and the check is then skipped. Otherwise the
    // margin is added: a 1 GiB tree needs 1088 MiB free.
    const auto available = target.getParentDirectory().getBytesFreeOnVolume();
    if (available > 0 && scan.total + freeSpaceMargin > available)
        return fail ("the folder needs " + juce::File::descriptionOfSizeInBytes (scan.total) + " but only "
                     + juce::File::descriptionOfSizeInBytes (available) + " are free");
    // mkdir fails if something has appeared at this path since the test above, so createdTarget is
    // set only for a folder made by this call.
    if (::mkdir (target.getFullPathName().toRawUTF8(), 0755) != 0)
        return fail ("cannot create " + target.getFullPathName());
    createdTarget = true;

    juce::HeapBlock<char> chunk (chunkBytes);
    for (const auto& entry : scan.entries)
    {
        if (shouldStop && shouldStop())
            return fail ("cancelled");

        juce::String why;
        const auto out = SafePath::join (target, entry.relativePath, SafePath::Depth::relativePath, &why);
        if (out == juce::File())
            return fail ("\"" + entry.relativePath + "\" cannot be written: " + why);

        if (entry.isFolder)
        {
            if (! out.createDirectory())
                return fail ("cannot create " + out.getFullPathName());
            continue;
        }

        // Opened without following a link, and checked again: the tree may have changed
        // since it was listed.
        auto in = RegularFileStream::open (juce::File (sourcePath + "/" + entry.relativePath), RegularFileStream::Links::refuse, why);
        if (in == nullptr)
            return fail ("\"" + entry.relativePath + "\" cannot be copied: " + why);
        if (in->getSizeWhenOpened() != entry.size)
            return fail ("\"" + entry.relativePath + "\" changed while it was copied");
        // The parent was listed earlier and so must exist by now. An existing file is refused
        // because FileOutputStream would append to it; this also stops "A.wav" and "a.wav" from
        // merging on a volume that ignores case.
        if (! out.getParentDirectory().isDirectory() || out.exists())
            return fail ("\"" + entry.relativePath + "\" cannot be written");

        juce::FileOutputStream stream (out);
        if (! stream.openedOk())
            return fail ("cannot write " + out.getFullPathName());

        juce::int64 written = 0;
        for (;;)
        {
            if (shouldStop && shouldStop())
                return fail ("cancelled");
            const int got = in->read (chunk, chunkBytes);
            if (got <= 0)
                break;
            written += got;
            // Tested before the chunk is written, so bytes beyond the listed size never reach the
            // target.
            if (written > entry.size)
                return fail ("\"" + entry.relativePath + "\" grew while it was copied");
            if (! stream.write (chunk, (size_t) got))
                return fail ("cannot write " + out.getFullPathName() + " (is the disk full?)");
        }
        // The loop ends alike at the end of the file and on a failed read; a count below the
        // listed size tells either from a full copy.
        if (written != entry.size || ! FileReplacement::flushedWhole (stream, written))
            return fail ("\"" + entry.relativePath + "\" could not be copied whole");

        ++result.filesWritten;
        result.bytesWritten += written;
    }

    result.ok = true;
    return result;
}
