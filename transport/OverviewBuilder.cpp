#include "transport/OverviewBuilder.h"

#include "core/FileReplacement.h"
#include "core/RegularFileStream.h"

OverviewBuilder::OverviewBuilder (juce::Array<juce::File> stemFiles, int storedSampleMode, juce::File cache)
    : juce::Thread ("waveform overview"), files (std::move (stemFiles)), mode (storedSampleMode), cacheFile (std::move (cache))
{
    startThread (juce::Thread::Priority::background);
}

OverviewBuilder::~OverviewBuilder()
{
    stop.store (true);
    signalThreadShouldExit();
    // Nothing the threads do can block (the cache and the stems are opened as regular files
    // only) and each of their reads checks the flag, so the wait is short. A thread killed by
    // force would take the process with it.
    stopThread (-1);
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

bool OverviewBuilder::readCache (juce::MemoryBlock& bytes) const
{
    // The cache folder is the user's: a pipe, a device or a link may sit in the file's place.
    juce::String why;
    auto in = RegularFileStream::open (cacheFile, RegularFileStream::Links::refuse, why);
    if (in == nullptr || in->getSizeWhenOpened() > maxCacheBytes)
        return false;

    const auto size = (size_t) in->getSizeWhenOpened();
    bytes.setSize (size);
    for (size_t done = 0; done < size;)
    {
        if (stop.load())
            return false;
        const auto got = in->read (static_cast<char*> (bytes.getData()) + done, (int) juce::jmin (size - done, cacheReadBytes));
        if (got <= 0)
            return false; // shorter than when it was opened
        done += (size_t) got;
    }
    return true;
}

void OverviewBuilder::run()
{
    // What the cache holds, when it is a whole cache file; anything else is made again.
    std::vector<WaveOverview::Stem> cached;
    {
        juce::MemoryBlock bytes;
        if (readCache (bytes))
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
                entry = {};
                hand (all[(size_t) i]);
                break;
            }
        if (all[(size_t) i] == nullptr)
            toRead.push_back (i);
    }

    std::atomic<size_t> next { 0 };
    auto readStems = [&] {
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
        const int helpers = juce::jlimit (0, maxThreads - 1, juce::jmin ((int) toRead.size(), juce::SystemStats::getNumCpus()) - 1);
        std::vector<std::unique_ptr<StemWorker>> workers;
        for (int h = 0; h < helpers; ++h)
            workers.push_back (std::make_unique<StemWorker> (readStems));
        readStems();
    } // the helpers are joined here
    if (threadShouldExit() || stop.load())
        return;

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
