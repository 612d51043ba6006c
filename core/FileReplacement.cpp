#include "core/FileReplacement.h"

#include <sys/stat.h>

bool FileReplacement::replaceWithData (const juce::File& target, const void* data, size_t size, Access access)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The temporary file is deleted when this object goes, unless it was renamed.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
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
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
