#pragma once

#include "core/SafeArchive.h"

#include <functional>

/** The one way a folder from outside (a piece folder handed to the installer) is copied.
    Like an archive, it is someone else's tree, so it is checked whole before anything is
    written:

    - only regular files and folders: a symbolic link, a pipe, a device or a socket
      anywhere inside refuses the copy (nothing is followed or opened);
    - every name is strict UTF-8 and a single safe name (SafePath), at most maxDepth
      folders deep, at most maxEntries entries and maxTotalBytes in all, and no more than
      the target's volume has free;
    - each file is opened without following a link, checked to be still a regular file of
      the size seen, and copied in chunks.

    The folder given may itself be reached through a link (the caller chose it). Any
    failure removes the target, which must not exist before (it is created). Any thread;
    it polls shouldStop before every entry and between the chunks of a file.
*/
class SafeFolderCopy
{
public:
    // A piece folder is held to the limits of a piece package.
    static constexpr int maxEntries = SafeArchive::maxEntries;
    static constexpr juce::int64 maxTotalBytes = SafeArchive::maxTotalBytes;
    static constexpr juce::int64 freeSpaceMargin = SafeArchive::freeSpaceMargin;
    /** Folders below the copied one: "a/b/c.wav" is 2 deep. */
    static constexpr int maxDepth = SafeArchive::maxDepth;
    static constexpr int chunkBytes = 1 << 16;

    using Result = SafeArchive::Result;

    static Result copy (const juce::File& source, const juce::File& target,
                        const std::function<bool()>& shouldStop = {});
};
