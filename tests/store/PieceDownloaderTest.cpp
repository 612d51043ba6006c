/*
 * Runs the downloader against the local test server and checks its outcome, its messages and what
 * it leaves on disk. The fixture logs in, puts packages on the server and records a listing of
 * HOME; each of its tests then sets an address and a size, starts the downloader's thread and
 * looks at the result once that thread has ended. The server is shared, so its configuration and
 * accounts are set again before each test. Two tests pass their own installer function to see when
 * it is called and how it is told to stop. The last test checks the disk space rule by itself.
 */
#include <gtest/gtest.h>

#include "pieces/LibraryPaths.h"
#include "store/Catalogue.h"
#include "store/HttpClient.h"
#include "store/PieceDownloader.h"
#include "store/StoreClient.h"
#include "StoreTestServer.h"
#include "TestPackages.h"
#include "../support/ScopedHome.h"

#include <sys/stat.h>

namespace
{
/** A HOME and a TMPDIR of the test's own, a canary beside the library, and the hostile
    packages of the installer's tests on the server. */
class PieceDownloading : public testing::Test
{
protected:
    // The order matters: TMPDIR has to be set before a downloader makes its temporary file, and
    // the listing is taken last, when everything the setup itself creates in HOME is there.
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        server.useAsStore();
        server.setAccounts ({ { "ada@example.org", "pw" } });
        server.setConfig ("{}");
        HttpClient::clearCookies();
        ASSERT_EQ (StoreClient::login ("ada@example.org", "pw"), StoreClient::loggedIn);

        // createTempFile only picks an unused name, so the folder has to be made before TMPDIR
        // points to it.
        temp.createDirectory();
        ::setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
        home.root.getChildFile ("canary.txt").replaceWithText ("canary");

        // The packages are built beside HOME and not in it, so they never show up in a listing.
        // The random number keeps runs at the same time out of each other's folder.
        const auto hostile = home.root.getParentDirectory().getChildFile ("hostile-" + juce::String (juce::Random().nextInt64()));
        juce::ChildProcess maker;
        ASSERT_TRUE (maker.start (juce::StringArray { "/usr/bin/python3",
                                                      juce::File (QUINTARA_SOURCE_DIR).getChildFile ("tests/tools/make_hostile_packages.py").getFullPathName(),
                                                      hostile.getFullPathName(), home.root.getFullPathName() }));
        maker.waitForProcessToFinish (60000);
        for (const auto& name : { "dotdot", "absolute", "composer-dotdot", "symlink", "long-name" })
            server.putPackage (name, hostile.getChildFile (juce::String (name) + ".qnt"));
        hostile.deleteRecursively();

        // The two sizes lie on either side of the million bytes above which an installed package
        // counts as a success.
        server.putPackage ("good", TestPackages::make (temp.getChildFile ("made"), "Bach_Suite_One", 1100000));
        server.putPackage ("small", TestPackages::make (temp.getChildFile ("made"), "Bach_Suite_Two", 1000));
        // The tests expect this folder to be empty after a download, so what was used to build the
        // packages has to go.
        temp.getChildFile ("made").deleteRecursively();
        // Made before the listing because only the data folder and its contents are left out of
        // it: parent folders created later by an installation would look like a change outside.
        LibraryPaths::dataFolder().createDirectory();
        before = listing();
    }

    void TearDown() override
    {
        ::unsetenv ("TMPDIR");
        temp.deleteRecursively();
    }

    // Measures the package as the server holds it. An id without a file gives 0, which the
    // downloader reports as noSize.
    juce::int64 sizeOf (const juce::String& id) const { return server.root.getChildFile ("packages").getChildFile (id).getSize(); }

    // Waits without a limit, so the outcome is read only after the thread has ended. A downloader
    // can be run again with another package, as the first test does.
    PieceDownloader::Outcome run (PieceDownloader& downloader, const juce::String& id, juce::int64 size)
    {
        downloader.setDownload (StoreClient::packageAddress (id), size);
        downloader.start();
        downloader.waitForThreadToExit (-1);
        return downloader.getOutcome();
    }

    /** Everything in HOME outside the data folder, with the canary's text. */
    juce::String listing() const
    {
        // Links are marked and not followed, so a planted link shows up as an entry of its own and
        // the walk cannot leave HOME or go round in a loop. Sorting makes two listings comparable,
        // as the order of a directory walk is not fixed. The canary's text is added after the sort
        // and stays last; a deleted canary changes the listing as well.
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (home.root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            if (! entry.getFile().isAChildOf (LibraryPaths::dataFolder()) && entry.getFile() != LibraryPaths::dataFolder())
                paths.add (entry.getFile().getRelativePathFrom (home.root) + (entry.getFile().isSymbolicLink() ? " (link)" : ""));
        paths.sort (false);
        paths.add (home.root.getChildFile ("canary.txt").loadFileAsString());
        return paths.joinIntoString ("\n");
    }

    // Counts over all composers, so it also finds a piece that was installed under an unexpected
    // one, which installed() would miss since it looks under "Bach" alone.
    static int numInstalledPieces()
    {
        int count = 0;
        for (const auto& composer : LibraryPaths::listComposers (false))
            count += LibraryPaths::listPieces (false, composer).size();
        return count;
    }

    bool installed (const juce::String& pieceName) const
    {
        return LibraryPaths::pieceFolder ({ false, "Bach", pieceName }).getChildFile ("QuinMeta.qntb").existsAsFile();
    }

    StoreTestServer& server = StoreTestServer::shared();
    ScopedHome home;
    const juce::File temp = juce::File::createTempFile ("downloads");
    juce::String before;
};
} // namespace

TEST_F (PieceDownloading, AGoodPackageIsInstalledAndItsTemporaryFileRemoved)
{
    PieceDownloader downloader;
    EXPECT_EQ (run (downloader, "good", sizeOf ("good")), PieceDownloader::Outcome::succeeded);
    EXPECT_TRUE (downloader.hasSucceeded());
    EXPECT_TRUE (downloader.hasInstallerStarted());
    EXPECT_EQ (downloader.getBytesReceived(), sizeOf ("good"));
    EXPECT_TRUE (installed ("Bach_Suite_One"));
    EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (listing(), before);

    // A package of a million bytes or less is installed but does not count as a success.
    EXPECT_EQ (run (downloader, "small", sizeOf ("small")), PieceDownloader::Outcome::tooSmall);
    // The outcome alone does not tell whether the piece is there: tooSmall is reported after the
    // installation, not instead of it.
    EXPECT_TRUE (installed ("Bach_Suite_Two"));
}

TEST_F (PieceDownloading, HostileAnswersInstallNothingAndTouchNothingOutside)
{
    const auto good = sizeOf ("good");
    const struct
    {
        // The first five packages arrive whole and fail in the installer, so installerStarted is
        // true for them. In the other rows the download ends before the installer is called.
        const char* id;
        const char* mode;
        juce::int64 catalogueSize; // -1: the package's own size
        PieceDownloader::Outcome outcome;
        bool installerStarted;
    } cases[] = {
        { "dotdot", "normal", -1, PieceDownloader::Outcome::installFailed, true },
        { "absolute", "normal", -1, PieceDownloader::Outcome::installFailed, true },
        { "composer-dotdot", "normal", -1, PieceDownloader::Outcome::installFailed, true },
        { "symlink", "normal", -1, PieceDownloader::Outcome::installFailed, true },
        { "long-name", "normal", -1, PieceDownloader::Outcome::installFailed, true },
        { "good", "endless", -1, PieceDownloader::Outcome::sizeMismatch, false },
        { "good", "forbidden", -1, PieceDownloader::Outcome::connectionFailed, false },
        { "good", "truncated", -1, PieceDownloader::Outcome::connectionFailed, false },
        { "good", "normal", good + 1, PieceDownloader::Outcome::sizeMismatch, false },
        { "good", "normal", good - 1, PieceDownloader::Outcome::sizeMismatch, false },
        { "good", "normal", 0, PieceDownloader::Outcome::noSize, false },
        { "good", "normal", -5, PieceDownloader::Outcome::noSize, false },
        { "missing", "normal", 5000000, PieceDownloader::Outcome::connectionFailed, false },
        { "good", "normal", (juce::int64) 1 << 50, PieceDownloader::Outcome::diskFull, false },
        // Sizes whose sum with the spare space overflows.
        { "good", "normal", std::numeric_limits<juce::int64>::max(), PieceDownloader::Outcome::diskFull, false },
        { "good", "normal", std::numeric_limits<juce::int64>::max() - PieceDownloader::spareBytes / 2, PieceDownloader::Outcome::diskFull, false },
    };
    for (const auto& c : cases)
    {
        // Replaces the whole configuration, so the mode of the case before is gone. For the sixth
        // case it reads {"packages": {"good": "endless"}}.
        server.setConfig (juce::String ("{\"packages\": {\"") + c.id + "\": \"" + c.mode + "\"}}");
        PieceDownloader downloader;
        // Only -1 stands for the real size; -5 goes to the downloader as it is. "missing" needs a
        // size of its own, because sizeOf() would give 0 and the case would end as noSize without
        // testing the connection.
        const auto size = c.catalogueSize == -1 ? sizeOf (c.id) : c.catalogueSize;
        const auto trace = juce::String (c.id) + " " + c.mode + " " + juce::String (size);
        EXPECT_EQ (run (downloader, c.id, size), c.outcome) << trace;
        EXPECT_FALSE (downloader.hasSucceeded()) << trace;
        EXPECT_EQ (downloader.hasInstallerStarted(), c.installerStarted) << trace;

        EXPECT_EQ (listing(), before) << trace;
        EXPECT_FALSE (installed ("Bach_Suite_One")) << trace;
        EXPECT_EQ (numInstalledPieces(), 0) << trace;
        EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << trace;
        // This path lies outside HOME, where the listing cannot see it.
        EXPECT_FALSE (juce::File ("/tmp/quintara-absolute.txt").exists()) << trace;
    }
}

TEST_F (PieceDownloading, StoppingDuringATransferInstallsNothingAndLeavesNoFile)
{
    server.setConfig ("{\"packages\": {\"good\": \"slow\"}}");
    // Atomic because the installer function runs on the downloader's thread. It is declared before
    // the downloader, so it outlives the thread that refers to it.
    std::atomic<int> installs { 0 };
    PieceDownloader downloader ([&] (const juce::File&, const std::function<bool()>&) { ++installs; return true; });
    downloader.setDownload (StoreClient::packageAddress ("good"), sizeOf ("good"));
    downloader.start();

    // The temporary file is private while it fills.
    while (downloader.getBytesReceived() == 0 && downloader.isThreadRunning())
        juce::Thread::sleep (10);
    // If the download failed early, the wait above ends with the thread and the count below fails,
    // where a wait for bytes alone would hang.
    const auto files = temp.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    struct stat info {};
    ASSERT_EQ (::stat (files[0].getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // The checks that follow read the outcome and the folder at once, so they rely on stop()
    // returning only after the thread has cleaned up.
    downloader.stop();
    EXPECT_EQ (downloader.getOutcome(), PieceDownloader::Outcome::stopped);
    EXPECT_FALSE (downloader.hasInstallerStarted());
    EXPECT_EQ (installs.load(), 0);
    EXPECT_LT (downloader.getBytesReceived(), sizeOf ("good"));
    EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PieceDownloading, AnInstallationUnderWayIsAskedToStopAndWaitedFor)
{
    // Three flags, one for each stage: the installer was entered, it saw the request, and it got
    // to its end before stop() returned.
    std::atomic<bool> inside { false }, sawStop { false }, finished { false };
    PieceDownloader downloader ([&] (const juce::File& package, const std::function<bool()>& shouldStop) {
        inside = true;
        while (! shouldStop())
            juce::Thread::sleep (5);
        sawStop = true;
        // The pause makes an early return visible: if stop() did not wait, finished would still be
        // false when it is checked.
        juce::Thread::sleep (300); // the installer's last safe step
        // The package has to exist until the installer returns, even when a stop has been
        // requested.
        finished = package.existsAsFile();
        // A false result would otherwise count as a failed installation; after a stop request the
        // outcome has to be stopped.
        return false;
    });
    downloader.setDownload (StoreClient::packageAddress ("good"), sizeOf ("good"));
    downloader.start();
    while (! inside && downloader.isThreadRunning())
        juce::Thread::sleep (10);
    ASSERT_TRUE (inside.load());
    downloader.stop();
    EXPECT_TRUE (sawStop.load());
    EXPECT_TRUE (finished.load());
    EXPECT_EQ (downloader.getOutcome(), PieceDownloader::Outcome::stopped);
}

TEST_F (PieceDownloading, EachFailureSaysWhatHappened)
{
    const auto huge = std::numeric_limits<juce::int64>::max();
    const struct
    {
        const char* mode;
        juce::int64 catalogueSize;
        PieceDownloader::Outcome outcome;
        // A part of the message that must appear, so the rest of the wording can change without
        // breaking the test.
        const char* says;
    } cases[] = {
        { "normal", huge, PieceDownloader::Outcome::diskFull, "not enough free disk space" },
        { "normal", 0, PieceDownloader::Outcome::noSize, "no size" },
        { "forbidden", -1, PieceDownloader::Outcome::connectionFailed, "internet connection" },
        { "normal", 5, PieceDownloader::Outcome::sizeMismatch, "another size" },
    };
    for (const auto& c : cases)
    {
        server.setConfig (juce::String ("{\"packages\": {\"good\": \"") + c.mode + "\"}}");
        PieceDownloader downloader;
        const auto size = c.catalogueSize < 0 ? sizeOf ("good") : c.catalogueSize;
        EXPECT_EQ (run (downloader, "good", size), c.outcome) << c.mode << " " << size;
        const auto message = downloader.failureMessage();
        EXPECT_TRUE (message.contains (c.says)) << message;
        // Only a failed connection may blame the internet connection; the other causes would send
        // the user looking in the wrong place.
        if (c.outcome != PieceDownloader::Outcome::connectionFailed)
            EXPECT_FALSE (message.contains ("internet")) << message;
        if (c.outcome == PieceDownloader::Outcome::diskFull)
        {
            // The space needed and the space free, both named.
            EXPECT_EQ (downloader.getBytesNeeded(), huge);
            EXPECT_GT (downloader.getBytesFree(), 0);
            // The expected text comes from the same function that formats catalogue sizes, so the
            // check does not depend on units or rounding.
            EXPECT_TRUE (message.contains (Catalogue::sizeText (huge))) << message;
            EXPECT_TRUE (message.contains (Catalogue::sizeText (downloader.getBytesFree()))) << message;
        }
    }
}

TEST (PieceDownloader, RoomIsComparedWithoutOverflow)
{
    const auto max = std::numeric_limits<juce::int64>::max();
    const auto spare = PieceDownloader::spareBytes;
    const struct
    {
        // There is room when the free bytes less the spare ones cover the package. With spare + 10
        // free, a package of 10 fits exactly and one of 11 does not; with spare - 1 free, not even
        // an empty one fits. For a package of max - spare + 1, adding the spare bytes would pass
        // the largest value by one, so the rule has to hold without forming that sum.
        juce::int64 freeBytes, packageBytes;
        bool room;
    } cases[] = {
        { spare + 10, 10, true },   { spare + 10, 11, false }, { spare - 1, 0, false }, { 0, 1, false },
        { max, max - spare, true }, { max, max - spare + 1, false }, { max - 1, max, false }, { spare, max, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PieceDownloader::hasRoom (c.freeBytes, c.packageBytes), c.room) << c.freeBytes << " " << c.packageBytes;
}
