#pragma once

#include <juce_core/juce_core.h>

/** Reads a whole file that comes from outside (a piece, another user, a download) with a
    limit on its size. Only regular files are read: a FIFO or a device in a file's place
    is refused without blocking, and a file larger than the limit is not read at all.
    Any thread.
*/
class OutsideFile
{
public:
    enum class Problem
    {
        none,
        missing,
        notRegular,
        tooLarge,
        unreadable
    };

    /** Fills data with the file's bytes, or empties it and says why it could not. */
    static Problem read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

    /** True for a regular file (a link to one included). A FIFO, a device or a socket in
        a file's place is not: opening one to read or copy it can block for ever. The
        file is not opened. */
    static bool isRegularFile (const juce::File& file);

    /** The problem in words, for a file limited to maxBytes; empty for none. */
    static juce::String describe (Problem problem, size_t maxBytes);
};
