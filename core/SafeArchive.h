#pragma once

#include <juce_core/juce_core.h>

/** The one way archives from outside are unpacked: packages (".qnt") and exported
    bookmark lists. An archive is someone else's file, so it is checked before anything is
    written and while it is written:

    - only regular files and folders: symbolic links, devices, pipes and sockets are refused;
    - no entry leaves the target: absolute names, "..", backslashes, empty or over-long name
      components and control characters are refused;
    - at most maxEntries entries and maxTotalBytes in all, and no more than the target's
      volume has free (with a margin);
    - each entry must give exactly the size its header declares, no more (a zip bomb) and no
      less (a truncated archive).

    Any error fails the whole extraction: the target folder is removed again, so a failed
    unpacking leaves nothing behind. Any thread; it polls shouldStop between chunks.
*/
class SafeArchive
{
public:
    static constexpr int maxEntries = 20000;
    static constexpr juce::int64 maxTotalBytes = (juce::int64) 16 << 30; // 16 GiB
    static constexpr juce::int64 freeSpaceMargin = (juce::int64) 64 << 20;
    static constexpr int maxNameComponentBytes = 255;

    struct Result
    {
        bool ok = false;
        /** Why it failed; empty on success. */
        juce::String failure;
        int filesWritten = 0;
        juce::int64 bytesWritten = 0;

        explicit operator bool() const noexcept { return ok; }
    };

    /** Unpacks archive into target, which must not exist yet (it is created). */
    static Result extract (const juce::File& archive, const juce::File& target,
                           const std::function<bool()>& shouldStop = {});

    /** Why an entry name may not be written, or empty when it may. */
    static juce::String checkEntryName (const juce::String& name);
};
