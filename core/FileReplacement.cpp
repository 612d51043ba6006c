/*
 * Puts new content or a new name in place so that a failure on the way leaves the target as it
 * was. Data goes to a randomly named temporary file in the target's folder, is checked for its
 * full length, and only then takes the target's name; the folder is synced last. Renaming without
 * replacing tries the kernel's own operation first, then weaker substitutes.
 */
#include "core/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

bool FileReplacement::replaceWithData (const juce::File& target, const void* data, size_t size, Access access)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The temporary file is deleted when this object goes, unless it was renamed.
    const auto folder = target.getParentDirectory();
    juce::TemporaryFile temporary (target, juce::File (folder.getFullPathName() + "/" + temporaryPrefix
                                                       + randomTag()));
    {
        // The inner block closes the stream before the rename. Permissions are narrowed while the
        // file is still empty, so the data is not exposed under wider ones.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        if (access == Access::ownerOnly && ::chmod (temporary.getFile().getFullPathName().toRawUTF8(), 0600) != 0)
            return false;
        // No bytes, no write: an empty block's data is null, which the stream would pass on
        // to memcpy.
        if (size > 0 && ! out.write (data, size))
            return false;
        if (! flushedWhole (out, (juce::int64) size))
            return false;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return false;
    syncFolder (folder);
    return true;
}

juce::String FileReplacement::randomTag()
{
    thread_local std::mt19937_64 generator { std::random_device {}() };
    // Padding gives 16 digits throughout: 0x2a becomes "000000000000002a". Each thread has its own
    // generator, so no lock is needed.
    return juce::String::toHexString ((juce::int64) generator()).paddedLeft ('0', 16);
}

bool FileReplacement::flushedWhole (juce::FileOutputStream& out, juce::int64 bytes)
{
    out.flush();
    return out.openedOk() && out.getStatus().wasOk() && out.getFile().getSize() == bytes;
}

bool FileReplacement::renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    // These codes mean that the kernel or file system lacks the operation; other errors are final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;

    struct stat info {};
    if (::lstat (source.toRawUTF8(), &info) != 0)
        return false;
    if (! S_ISDIR (info.st_mode))
    {
        // link fails when the target exists, so testing and creating are one step. Folders cannot
        // be hard-linked and skip this.
        if (::link (source.toRawUTF8(), target.toRawUTF8()) == 0)
        {
            ::unlink (source.toRawUTF8());
            return true;
        }
        if (errno == EEXIST)
            return false;
        // Nor links: fall back on the check below.
    }
    // lstat also finds a link whose destination is missing. errno is set to match the other
    // refusals.
    if (::lstat (target.toRawUTF8(), &info) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return ::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}

void FileReplacement::syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
}
