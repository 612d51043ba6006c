/*
 * Collects one outline per stem file, from the cache where it matches and otherwise by reading the
 * file, and queues each for takeReady. The constructor starts the thread; run matches the cache
 * first, then shares the remaining files with helper threads and joins them before it looks at the
 * results as a whole. The stop flag ends all of this early, and finished is set only by a run that
 * was not stopped.
 */
#include "transport/OverviewBuilder.h"

#include "core/FileReplacement.h"

OverviewBuilder::OverviewBuilder (juce::Array<juce::File> stemFiles, int storedSampleMode, juce::File cache)
    : juce::Thread ("waveform overview"), files (std::move (stemFiles)), mode (storedSampleMode), cacheFile (std::move (cache))
{
    startThread (juce::Thread::Priority::background);
}

OverviewBuilder::~OverviewBuilder()
{
    // Set before waiting, because the helpers and computeStem watch this flag and not the thread's
    // own exit signal.
    stop.store (true);
    stopThread (10000);
}

std::vector<std::shared_ptr<const WaveOverview::Stem>> OverviewBuilder::takeReady()
{
    const std::lock_guard<std::mutex> guard (readyLock);
    return std::exchange (ready, {});
}

void OverviewBuilder::hand (std::shared_ptr<const WaveOverview::Stem> stem)
{
    const std::lock_guard<std::mutex> guard (readyLock);
    ready.push_back (std::move (stem));
}

namespace
{
/** One more reader of stems, at the builder's priority. */
class StemWorker : public juce::Thread
{
public:
    explicit StemWorker (std::function<void()> work) : juce::Thread ("waveform overview"), job (std::move (work))
    {
        startThread (juce::Thread::Priority::background);
    }
    // Waits without a time limit: the job refers to local variables of run, which must not go away
    // while it works.
    ~StemWorker() override { stopThread (-1); }
    void run() override { job(); }

private:
    std::function<void()> job;
};
} // namespace

void OverviewBuilder::run()
{
    // What the cache holds, when it is a whole cache file; anything else is made again.
    std::vector<WaveOverview::Stem> cached;
    if (cacheFile.existsAsFile() && cacheFile.getSize() <= maxCacheBytes)
    {
        juce::MemoryBlock bytes;
        if (cacheFile.loadFileAsData (bytes))
            if (auto stems = WaveOverview::parse (bytes.getData(), bytes.getSize()))
                cached = std::move (*stems);
    }

    // The cached stems at once; the others read by as many threads as there are cores.
    std::vector<std::shared_ptr<const WaveOverview::Stem>> all ((size_t) files.size());
    std::vector<int> toRead;
    for (int i = 0; i < files.size(); ++i)
    {
        for (auto& entry : cached)
            if (entry.isFrom (files[i]))
            {
                all[(size_t) i] = std::make_shared<WaveOverview::Stem> (std::move (entry));
                // Emptied but left in the list, so that cached.size() below still tells how many
                // stems the cache held.
                entry = {};
                hand (all[(size_t) i]);
                break;
            }
        if (all[(size_t) i] == nullptr)
            toRead.push_back (i);
    }

    std::atomic<size_t> next { 0 };
    auto readStems = [&] {
        // Each fetch_add gives out a different index, so no file is read twice and no two threads
        // write the same element of all, which therefore needs no lock.
        for (auto k = next.fetch_add (1); k < toRead.size() && ! stop.load(); k = next.fetch_add (1))
        {
            const int i = toRead[k];
            auto made = WaveOverview::computeStem (files[i], mode, &stop);
            if (! made)
                continue; // refused (the player does not play it either), or stopped
            auto stem = std::make_shared<const WaveOverview::Stem> (std::move (*made));
            all[(size_t) i] = stem;
            stemsRead.fetch_add (1);
            hand (std::move (stem));
        }
    };
    {
        // This thread reads too, hence the - 1. Ten files on eight cores give 8 - 1 = 7, limited
        // to 3 helpers; no files give -1, raised to 0.
        const int helpers = juce::jlimit (0, maxThreads - 1, juce::jmin ((int) toRead.size(), juce::SystemStats::getNumCpus()) - 1);
        std::vector<std::unique_ptr<StemWorker>> workers;
        for (int h = 0; h < helpers; ++h)
            workers.push_back (std::make_unique<StemWorker> (readStems));
        readStems();
    } // the helpers are joined here
    if (threadShouldExit() || stop.load())
        return;

    // A differing count also rewrites the cache, for example when it holds five stems and only
    // four files remain.
    if (! toRead.empty() || cached.size() != (size_t) files.size())
    {
        std::vector<WaveOverview::Stem> stems;
        for (const auto& stem : all)
            if (stem != nullptr)
                stems.push_back (*stem);
        const auto bytes = WaveOverview::serialise (stems);
        // A cache that cannot be written is made again next time.
        if (cacheFile.getParentDirectory().createDirectory())
            FileReplacement::replaceWithData (cacheFile, bytes.getData(), bytes.getSize());
    }
    finished.store (true);
}
