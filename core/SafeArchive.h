#pragma once

#include <juce_core/juce_core.h>

/** The one way archives from outside are unpacked: packages (".qnt") and exported
    bookmark lists. An archive is someone else's file, so it is checked before anything is
    written and while it is written:

    - only regular files and folders: symbolic links, devices, pipes and sockets are refused;
    - every name is well-formed UTF-8 (StrictUtf8), checked before any string function reads
      it, at most maxNameBytes long and at most maxDepth folders deep;
    - no entry leaves the target: absolute names, "~", "..", backslashes, empty or over-long
      name components and control characters are refused, and every output path is formed
      by SafePath::join;
    - at most maxEntries entries and maxTotalBytes in all, and no more than the target's
      volume has free (with a margin);
    - each entry must give exactly the size its header declares, no more (a zip bomb) and no
      less (a truncated archive).

    The archive itself must be a regular file: a FIFO or a device in its place is refused
    without being read. Any error fails the whole extraction: the target folder, which this
    call created, is removed again, so a failed unpacking leaves nothing behind; a target
    that was already there is refused and left as it was. Any thread; it polls shouldStop
    before every entry and between the chunks of an entry.
*/
class SafeArchive
{
public:
    static constexpr int maxEntries = 20000;
    static constexpr juce::int64 maxTotalBytes = (juce::int64) 16 << 30; // 16 GiB
    static constexpr juce::int64 freeSpaceMargin = (juce::int64) 64 << 20;
    static constexpr int maxNameComponentBytes = 255;
    static constexpr int maxNameBytes = 1024;
    /** Folders above an entry, its own name not counted: "a/b/c.wav" is 2 deep. */
    static constexpr int maxDepth = 32;

    struct Result
    {
        bool ok = false;
        /** Why it failed; empty on success. */
        juce::String failure;
        int filesWritten = 0;
        juce::int64 bytesWritten = 0;

        explicit operator bool() const noexcept { return ok; }
    };

    /** Unpacks archive into target, which must not exist yet (it is created). The archive
        may be reached through a link the caller chose; it must lead to a regular file. */
    static Result extract (const juce::File& archive, const juce::File& target,
                           const std::function<bool()>& shouldStop = {});

    /** Why an entry name may not be written, or empty when it may. The length and the
        UTF-8 check come first, so that no string function reads a name that fails them. */
    static juce::String checkEntryName (const juce::String& name);
};
