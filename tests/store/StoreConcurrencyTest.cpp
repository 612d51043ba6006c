#include <gtest/gtest.h>

#include <ctime>

#include "store/CatalogueFetcher.h"
#include "store/HttpClient.h"
#include "store/PieceDownloader.h"
#include "store/StoreClient.h"
#include "StoreTestServer.h"
#include "TestPackages.h"
#include "../support/ScopedHome.h"

// The catalogue worker and the downloader run at once while this thread reads what they
// share, as the window's timer does: ThreadSanitizer reports any unguarded access.
TEST (StoreConcurrency, CatalogueWorkerDownloaderAndReaderTogether)
{
    // Without TZ, glibc's mktime frees and copies its zone name on every call under a lock
    // of its own that ThreadSanitizer cannot see; the catalogue's release dates and the
    // installer's archive dates would be reported as a race inside the C library. With TZ
    // naming the zone file, the name is read once, here.
    ::setenv ("TZ", ":/etc/localtime", 0);
    ::tzset();

    auto& server = StoreTestServer::shared();
    ASSERT_TRUE (server.isRunning());
    server.useAsStore();
    ScopedHome home;
    const auto temp = juce::File::createTempFile ("concurrency");
    temp.createDirectory();
    ::setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);

    juce::String items;
    for (int i = 0; i < 200; ++i)
        items += TestPackages::item ("p" + juce::String (i), "Composer" + juce::String (i) + "_Title_Detail.qnt", 1000 + i,
                                     "<released-on>2030-1-1</released-on>");
    server.setCatalogue ("<library>" + items + "</library>");
    server.setConfig ("{\"packages\": {\"good\": \"slow\"}}");
    server.root.getChildFile ("catalogue_failures").replaceWithText ("1");
    server.putPackage ("good", TestPackages::make (temp.getChildFile ("made"), "Bach_Suite_One", 300000));
    const auto size = server.root.getChildFile ("packages/good").getSize();
    server.setAccounts ({ { "ada@example.org", "pw" } });
    ASSERT_EQ (StoreClient::login ("ada@example.org", "pw"), StoreClient::loggedIn);

    CatalogueFetcher fetcher;
    PieceDownloader downloader;
    fetcher.start (0);
    downloader.setDownload (StoreClient::packageAddress ("good"), size);
    downloader.start();

    juce::int64 lastProgress = 0;
    int lastCount = 0;
    while (fetcher.isThreadRunning() || downloader.isThreadRunning())
    {
        lastCount = fetcher.numEntries();
        const auto entries = fetcher.copyEntries();
        EXPECT_GE ((int) entries.size(), lastCount);
        const auto progress = downloader.getBytesReceived();
        EXPECT_GE (progress, lastProgress);
        lastProgress = progress;
        juce::ignoreUnused (downloader.hasInstallerStarted(), fetcher.foundNewEntries());
        juce::Thread::sleep (1);
    }

    EXPECT_TRUE (fetcher.isLoaded());
    EXPECT_EQ (fetcher.getAttempts(), 2);
    EXPECT_EQ (fetcher.numEntries(), 200);
    EXPECT_TRUE (fetcher.foundNewEntries());
    EXPECT_EQ (downloader.getOutcome(), PieceDownloader::Outcome::tooSmall);
    EXPECT_EQ (downloader.getBytesReceived(), size);

    ::unsetenv ("TMPDIR");
    temp.deleteRecursively();
}

TEST (CatalogueFetcher, FailuresAreRetriedWithAGrowingPause)
{
    EXPECT_EQ (CatalogueFetcher::retryDelayMs (1), 1000);
    EXPECT_EQ (CatalogueFetcher::retryDelayMs (2), 2000);
    EXPECT_EQ (CatalogueFetcher::retryDelayMs (3), 4000);
    EXPECT_EQ (CatalogueFetcher::retryDelayMs (7), 60000);
    EXPECT_EQ (CatalogueFetcher::retryDelayMs (1000), 60000);

    // An unreachable store is asked once, then not again before the pause ends, and the
    // worker stops when told even in the middle of its pause.
    ::setenv ("QUINTARA_STORE_URL", "https://127.0.0.1:1", 1);
    CatalogueFetcher fetcher;
    fetcher.start (0);
    while (fetcher.getAttempts() < 1)
        juce::Thread::sleep (5);
    fetcher.signalThreadShouldExit();
    fetcher.notify();
    EXPECT_TRUE (fetcher.waitForThreadToExit (-1));
    EXPECT_FALSE (fetcher.isLoaded());
    EXPECT_EQ (fetcher.numEntries(), 0);
}
