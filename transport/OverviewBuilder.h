#pragma once

#include <juce_core/juce_core.h>

#include "audio/WaveOverview.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** Makes a piece's waveform overview on threads of its own, at the lowest priority: the
    stems the cache file holds for the files as they are now are taken from it, the others
    are read, by one thread per core (up to maxThreads); each stem is handed over as soon as
    it is there, and the cache file is written again when a stem had to be read (only
    then).

    The cache file is read only when it is a regular file and not a link (a pipe in its place
    would block the thread in open for ever); anything else is made again and replaced.

    The thread hands stems over under a short lock that the message thread takes only to
    collect them (takeReady). Deleting the builder stops the threads within one read: of
    64 windows of a stem, or of cacheReadBytes of the cache file. */
class OverviewBuilder : private juce::Thread
{
public:
    /** The stems to outline, in the piece's stored-sample mode; the cache file to use. */
    OverviewBuilder (juce::Array<juce::File> stemFiles, int storedSampleMode, juce::File cacheFile);
    ~OverviewBuilder() override;

    /** The stems made since the last call. Message thread. */
    std::vector<std::shared_ptr<const WaveOverview::Stem>> takeReady();
    /** True once every stem was handled (made, taken from the cache or refused). */
    bool isFinished() const noexcept { return finished.load(); }
    /** Stems read from their files (not from the cache) by this builder. */
    int getStemsRead() const noexcept { return stemsRead.load(); }

    /** Threads that read stems at once, at most (one per core up to this). */
    static constexpr int maxThreads = 4;
    /** A cache file larger than this is not read (a 10-minute, 30-stem piece takes 4 MB). */
    static constexpr juce::int64 maxCacheBytes = 256 * 1024 * 1024;
    /** The cache file is read in pieces of this many bytes, checking for a stop between. */
    static constexpr size_t cacheReadBytes = 1024 * 1024;

private:
    void run() override;
    /** The cache file's bytes; false when it is not a regular file within maxCacheBytes, or
        when the builder was stopped meanwhile. */
    bool readCache (juce::MemoryBlock& bytes) const;
    void hand (std::shared_ptr<const WaveOverview::Stem> stem);

    const juce::Array<juce::File> files;
    const int mode;
    const juce::File cacheFile;
    std::atomic<bool> stop { false }, finished { false };
    std::atomic<int> stemsRead { 0 };
    std::mutex readyLock;
    std::vector<std::shared_ptr<const WaveOverview::Stem>> ready;
};
