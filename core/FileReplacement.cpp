#include "core/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileReplacement::replaceWithData (const juce::File& target, const void* data, size_t size, Access access)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The temporary file is deleted when this object goes, unless it was renamed.
    const auto folder = target.getParentDirectory();
    juce::TemporaryFile temporary (target, juce::File (folder.getFullPathName() + "/" + temporaryPrefix
                                                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())));
    {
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

bool FileReplacement::flushedWhole (juce::FileOutputStream& out, juce::int64 bytes)
{
    out.flush();
    return out.openedOk() && out.getStatus().wasOk() && out.getFile().getSize() == bytes;
}

void FileReplacement::syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
}
