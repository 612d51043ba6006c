#include <gtest/gtest.h>

#include "transport/OverviewBuilder.h"
#include "../support/GeneratedPiece.h"
#include "../support/MessageLoop.h"
#include "../support/PipeWatchdog.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** What lstat says is at a path, without following a link. */
mode_t kindAt (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (kindAt (file) == S_IFREG)
        file.loadFileAsData (bytes);
    return bytes;
}

/** A builder run to its end: every stem it handed over, by file name. */
juce::StringArray buildToTheEnd (OverviewBuilder& builder)
{
    juce::StringArray names;
    const bool finished = MessageLoop::runUntil ([&] {
        for (const auto& stem : builder.takeReady())
            names.add (stem->fileName);
        return builder.isFinished();
    }, 30000);
    EXPECT_TRUE (finished);
    for (const auto& stem : builder.takeReady())
        names.add (stem->fileName);
    names.sort (false);
    return names;
}
} // namespace

// The cache folder is the user's, and anything may sit at a piece's cache path: a pipe (whose
// open would wait for a writer for ever, and quitting with it), a link to a pipe, a link to
// somebody else's cache file, or a folder. None of them is read or trusted: every stem is
// read from its file, and the cache is written again as a regular file in the path's place
// (a folder is left alone), never through a link.
TEST (OverviewBuilder, WhatIsNotARegularFileAtTheCachePathIsNeverReadNorTrusted)
{
    GeneratedPiece piece;
    juce::Array<juce::File> stems;
    stems.add (piece.addStem ("001_flute.wav", 44100, GeneratedPiece::constant (0.5f)));
    stems.add (piece.addStem ("077_violins.wav", 44100 / 2, GeneratedPiece::constant (0.25f)));
    const juce::StringArray allStems { "001_flute.wav", "077_violins.wav" };

    const auto cacheFolder = piece.folder().getSiblingFile ("overviews");
    ASSERT_TRUE (cacheFolder.createDirectory());

    // A whole, valid cache file of these very stems, elsewhere.
    const auto othersCache = cacheFolder.getChildFile ("others.qov");
    {
        OverviewBuilder builder (stems, 1, othersCache);
        ASSERT_EQ (buildToTheEnd (builder), allStems);
    }
    const auto othersBytes = bytesOf (othersCache);
    ASSERT_GT (othersBytes.getSize(), 0u);

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<PipeWatchdog> (const juce::File& cache)> place;
        mode_t afterwards;
    };
    const Case cases[] = {
        { "a pipe", [] (const juce::File& cache) { return std::make_unique<PipeWatchdog> (cache, 5000); }, S_IFREG },
        { "a link to a pipe",
          [] (const juce::File& cache) {
              auto pipe = std::make_unique<PipeWatchdog> (cache.getSiblingFile ("pipe.fifo"), 5000);
              EXPECT_EQ (::symlink ("pipe.fifo", cache.getFullPathName().toRawUTF8()), 0);
              return pipe;
          },
          S_IFREG },
        { "a link to another cache file",
          [&] (const juce::File& cache) {
              EXPECT_EQ (::symlink (othersCache.getFullPathName().toRawUTF8(), cache.getFullPathName().toRawUTF8()), 0);
              return std::unique_ptr<PipeWatchdog>();
          },
          S_IFREG },
        { "a folder",
          [] (const juce::File& cache) {
              EXPECT_TRUE (cache.createDirectory().wasOk());
              return std::unique_ptr<PipeWatchdog>();
          },
          S_IFDIR },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto cache = cacheFolder.getChildFile ("piece.qov");
        const auto pipe = c.place (cache);
        ASSERT_TRUE (pipe == nullptr || pipe->isReady());
        ASSERT_NE (kindAt (cache), 0u);

        {
            OverviewBuilder builder (stems, 1, cache);
            EXPECT_EQ (buildToTheEnd (builder), allStems);
            EXPECT_EQ (builder.getStemsRead(), 2);
        }
        if (pipe != nullptr)
        {
            pipe->stop();
            EXPECT_FALSE (pipe->hadToRelease()) << "the builder opened the pipe";
        }

        EXPECT_EQ (kindAt (cache), c.afterwards);
        if (c.afterwards == S_IFREG)
        {
            const auto written = bytesOf (cache);
            const auto parsed = WaveOverview::parse (written.getData(), written.getSize());
            ASSERT_TRUE (parsed.has_value());
            EXPECT_EQ (parsed->size(), 2u);
        }
        EXPECT_EQ (bytesOf (othersCache), othersBytes) << "written through a link";

        cache.deleteRecursively();
        ::unlink (cache.getFullPathName().toRawUTF8());
        ::unlink (cache.getSiblingFile ("pipe.fifo").getFullPathName().toRawUTF8());
    }
}

// Deleting a builder stops it at once, whatever it was doing: here at its first step, the
// cache file, which is a pipe, while the stems (long ones) wait to be read. The watchdog
// lets a builder that opened the pipe go after a few seconds, before JUCE would kill its
// thread, so that the old fault shows as a failure rather than as a hang or an abort.
TEST (OverviewBuilder, DeletingTheBuilderStopsItPromptly)
{
    GeneratedPiece piece;
    juce::Array<juce::File> stems;
    for (int i = 0; i < 6; ++i)
        stems.add (piece.addStem (juce::String (i + 1).paddedLeft ('0', 3) + "_stem.wav", 44100 * 20,
                                  GeneratedPiece::constant (0.1f * (float) (i + 1))));
    const auto cache = piece.folder().getSiblingFile ("piece.qov");
    PipeWatchdog pipe (cache, 5000);
    ASSERT_TRUE (pipe.isReady());

    auto builder = std::make_unique<OverviewBuilder> (stems, 1, cache);
    builder.reset();
    pipe.stop();
    EXPECT_FALSE (pipe.hadToRelease()) << "the builder waited in the pipe's open";
}
