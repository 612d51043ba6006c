#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's content all at once: the bytes go to a hidden temporary file in the
    same folder, are flushed to disk, and the temporary file is then renamed over the
    target. A full disk or a crash leaves either the old file or the new one, never a
    truncated one or none. (JUCE's replaceWithData renames even after a failed write, and
    copyFileTo deletes the target first.) Any thread.
*/
class FileReplacement
{
public:
    enum class Access
    {
        usual,    // as the user's file-creation mask allows
        ownerOnly // 0600 from before the first byte is written
    };

    /** True when the target now holds exactly the bytes. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t size, Access access = Access::usual);
};
