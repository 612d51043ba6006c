#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's content all at once: the bytes go to a hidden temporary file in the
    same folder (temporaryPrefix and a random number, however long the target's name), are
    flushed to disk and checked to be all there, the temporary file is then renamed over the
    target and the folder is flushed in turn. A full disk, a crash or a power cut leaves
    either the old file or the new one, never a truncated one or none; a kill may leave the
    temporary file, which InterruptedWrites removes at the next start. (JUCE's
    replaceWithData renames even after a failed write, copyFileTo deletes the target first,
    and FileOutputStream::flush passes over a short write.) Any thread.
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

    /** Flushes a stream that wrote bytes into a file of its own and tells whether they all
        reached the file: FileOutputStream::flush drops the count of a short write (a disk
        that filled while the last buffer went out) without marking the stream failed. */
    static bool flushedWhole (juce::FileOutputStream& out, juce::int64 bytes);

    /** rename(2) of a file or a folder that never replaces what took the name meanwhile:
        false with errno EEXIST (or ENOTEMPTY) when it is taken. Where the file system
        cannot refuse to replace (no RENAME_NOREPLACE), a file moves by a hard link, which a
        taken name refuses, and a folder after a check that the name is still free. */
    static bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

    /** Flushes a folder's entries to disk (after a rename into it). */
    static void syncFolder (const juce::File& folder);

    /** 16 random hex digits for a temporary name, from a generator of the calling
        thread's own (JUCE's shared system Random is not safe across threads). */
    static juce::String randomTag();

    static constexpr const char* temporaryPrefix = ".replacing-";
};
