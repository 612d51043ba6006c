#include <gtest/gtest.h>

#include "pieces/PieceDataManager.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/QNTInstaller.h"
#include "../../support/MessageLoop.h"
#include "../../support/ScopedHome.h"
#include "../../support/WindowAtoms.h"

#include <atomic>
#include <cstdlib>

namespace
{
juce::File writePiece (const juce::File& folder, const juce::String& sound)
{
    folder.getChildFile ("Audio Files").createDirectory();
    folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PIECE_DATA><GLOBAL/></PIECE_DATA>");
    folder.getChildFile ("Audio Files/001_a.wav").replaceWithText (sound);
    return folder;
}

} // namespace

// Cancel must let the window close even when the routine is stuck (in the file system,
// say): the window's thread, which the window waits for, returns a bounded time after it
// was asked to stop, and the routine finishes on its own later. The window itself is not
// shown; its thread is driven as the window drives it.
TEST (QNTInstallerOnScreen, CancelEndsTheWindowsThreadWithoutWaitingForAStuckRoutine)
{
    // The installer's window is an alert window: JUCE needs a display to build one.
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display";

    ScopedHome home;
    juce::WaitableEvent release;
    std::atomic<bool> routineReturned { false };
    std::atomic<bool> routineAskedToStop { false };

    makeWindowAtoms(); // the window is built, though never shown
    QNTInstaller installer ([&] (const juce::File&, const PackageInstaller::Options& options) {
        // Stuck: it ignores the stop until released, but notes that it was asked.
        release.wait (30000);
        routineAskedToStop = options.shouldStop && options.shouldStop();
        routineReturned = true;
        return PackageInstaller::Result {};
    });

    ASSERT_TRUE (installer.startRoutine (home.root.getChildFile ("any.qnt").getFullPathName()));
    ASSERT_TRUE (installer.startThread());
    EXPECT_TRUE (installer.isInstalling());

    // What the window does on Cancel: stop its thread, killing it after this time-out. A
    // thread that waits for the routine would be killed: stopThread then returns false.
    EXPECT_TRUE (installer.stopThread (QNTInstaller::cancelWaitMs + 5000)) << "the window's thread waited for the routine";
    EXPECT_FALSE (routineReturned);

    // No second installation starts while the first has not stopped.
    EXPECT_TRUE (installer.isInstalling());
    EXPECT_FALSE (installer.startRoutine (home.root.getChildFile ("other.qnt").getFullPathName()));

    release.signal();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! installer.isInstalling(); }, 10000));
    EXPECT_TRUE (routineReturned);
    EXPECT_TRUE (routineAskedToStop);
}

// A package from a file that would replace an installed piece asks first: No keeps it as it
// was; Yes replaces it and keeps the user's bookmarks.
TEST (QNTInstallerOnScreen, ReplacingAnInstalledPieceAsksFirst)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display";

    ScopedHome home;
    makeWindowAtoms(); // the window is built, though never shown
    QNTInstaller installer;
    juce::Array<PieceId> asked;
    bool answer = false;
    installer.setReplaceQuestion ([&] (const PieceId& piece, std::function<void (bool)> reply) {
        asked.add (piece);
        reply (answer);
    });

    // The routine and the window's thread, without showing the window; the question comes
    // through the message loop.
    auto install = [&] (const juce::File& package) {
        if (! installer.startRoutine (package.getFullPathName()) || ! installer.startThread())
            return false;
        return MessageLoop::runUntil ([&] { return ! installer.isThreadRunning() && ! installer.isInstalling(); }, 20000);
    };
    auto installed = [] { return LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_One" }); };

    ASSERT_TRUE (install (writePiece (home.root.getChildFile ("v1/Bach_Suite_One.qnt"), "first edition")));
    ASSERT_TRUE (PieceDataManager::hasMetadataFile (installed()));
    EXPECT_TRUE (asked.isEmpty()) << "asked although nothing was installed";
    ASSERT_TRUE (installed().getChildFile ("Bookmarks").createDirectory());
    installed().getChildFile ("Bookmarks/mine.qntb").replaceWithText ("my bookmark");

    const auto second = writePiece (home.root.getChildFile ("v2/Bach_Suite_One.qnt"), "second edition");
    answer = false;
    ASSERT_TRUE (install (second));
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], (PieceId { false, "Bach", "Bach_Suite_One" }));
    EXPECT_EQ (installed().getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "first edition");

    answer = true;
    ASSERT_TRUE (install (second));
    EXPECT_EQ (asked.size(), 2);
    EXPECT_EQ (installed().getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "second edition");
    EXPECT_EQ (installed().getChildFile ("Bookmarks/mine.qntb").loadFileAsString(), "my bookmark");
}
