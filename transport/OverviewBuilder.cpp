#include "transport/OverviewBuilder.h"

#include "core/FileReplacement.h"

OverviewBuilder::OverviewBuilder (juce::Array<juce::File> stemFiles, int storedSampleMode, juce::File cache)
    : juce::Thread ("waveform overview"), files (std::move (stemFiles)), mode (storedSampleMode), cacheFile (std::move (cache))
{
    startThread (juce::Thread::Priority::background);
}

OverviewBuilder::~OverviewBuilder()
{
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

    std::vector<std::shared_ptr<const WaveOverview::Stem>> all;
    bool changed = false;
    for (const auto& file : files)
    {
        if (threadShouldExit() || stop.load())
            return;
        std::shared_ptr<const WaveOverview::Stem> stem;
        for (auto& entry : cached)
            if (entry.isFrom (file))
            {
                stem = std::make_shared<WaveOverview::Stem> (std::move (entry));
                entry = {};
                break;
            }
        if (stem == nullptr)
        {
            auto made = WaveOverview::computeStem (file, mode, &stop);
            if (stop.load())
                return;
            changed = true;
            if (! made)
                continue; // refused: the player does not play it either
            stem = std::make_shared<WaveOverview::Stem> (std::move (*made));
            stemsRead.fetch_add (1);
        }
        all.push_back (stem);
        hand (std::move (stem));
    }

    if (changed || cached.size() != all.size())
    {
        std::vector<WaveOverview::Stem> stems;
        for (const auto& stem : all)
            stems.push_back (*stem);
        const auto bytes = WaveOverview::serialise (stems);
        // A cache that cannot be written is made again next time.
        if (cacheFile.getParentDirectory().createDirectory())
            FileReplacement::replaceWithData (cacheFile, bytes.getData(), bytes.getSize());
    }
    finished.store (true);
}
