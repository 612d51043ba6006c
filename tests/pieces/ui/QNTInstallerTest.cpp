#include <gtest/gtest.h>

#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/QNTInstaller.h"
#include "../../store/TestPackages.h"
#include "../../support/MessageLoop.h"
#include "../../support/ScopedHome.h"
#include "../../support/ScriptedDialogs.h"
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

// Packages handed in while one installs (second launches, the file manager) wait for it and
// follow in the order they came, each behind its own window: the same path handed in twice
// is installed once, and one whose file has gone by its turn is told as any missing package
// is, without holding up the one after it.
TEST (QNTInstallerOnScreen, PackagesHandedInDuringAnInstallationFollowItInOrder)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display";

    ScopedHome home;
    ScriptedDialogs dialogs;
    makeWindowAtoms();

    const auto incoming = home.root.getChildFile ("incoming");
    const auto first = TestPackages::make (incoming, "Brahms_Symphony_One", 2000);
    const auto second = TestPackages::make (incoming, "Mahler_Symphony_Five", 2000);
    const auto vanishing = TestPackages::make (incoming, "Dvorak_Symphony_Nine", 2000);
    const auto third = TestPackages::make (incoming, "Bruckner_Symphony_Four", 2000);

    // The real routine, held at the first package until the others have been handed in.
    juce::WaitableEvent holdFirst;
    juce::CriticalSection startedLock;
    juce::StringArray started;
    QNTInstaller installer ([&] (const juce::File& package, const PackageInstaller::Options& options) {
        {
            const juce::ScopedLock sl (startedLock);
            started.add (package.getFileName());
        }
        if (package == first)
            holdFirst.wait (30000);
        return PackageInstaller::install (package, options);
    });
    juce::StringArray replaceAsked;
    installer.setReplaceQuestion ([&] (const PieceId& piece, std::function<void (bool)> reply) {
        replaceAsked.add (piece.pieceName);
        reply (false);
    });
    auto startedNames = [&] {
        const juce::ScopedLock sl (startedLock);
        return started;
    };

    installer.installPackage (first.getFullPathName());
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return startedNames().size() == 1; }, 10000));

    for (const auto& package : { second, second, vanishing, third })
        installer.installPackage (package.getFullPathName());
    ASSERT_TRUE (vanishing.deleteFile());
    holdFirst.signal();

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return dialogs.asked.size() == 4 && ! installer.isInstalling()
                                                         && ! installer.isThreadRunning(); },
                                        30000))
        << dialogs.asked.joinIntoString (" | ");

    EXPECT_EQ (startedNames(), juce::StringArray ("Brahms_Symphony_One.qnt", "Mahler_Symphony_Five.qnt",
                                                  "Dvorak_Symphony_Nine.qnt", "Bruckner_Symphony_Four.qnt"));
    const juce::String told = juce::String ("tell: ") + QNTInstaller::successTitle + ": ";
    const juce::String missing = juce::String ("tell: ") + PackageInstaller::corruptedTitle + ": " + PackageInstaller::contactMessage;
    EXPECT_EQ (dialogs.asked, juce::StringArray (told, told, missing, told));
    EXPECT_TRUE (replaceAsked.isEmpty()) << "the package handed in twice was installed twice";

    for (const PieceId& piece : { PieceId { false, "Brahms", "Brahms_Symphony_One" }, PieceId { false, "Mahler", "Mahler_Symphony_Five" },
                                 PieceId { false, "Bruckner", "Bruckner_Symphony_Four" } })
        EXPECT_TRUE (PieceDataManager::hasMetadataFile (LibraryPaths::pieceFolder (piece))) << piece.pieceName;
    EXPECT_FALSE (LibraryPaths::pieceFolder ({ false, "Dvorak", "Dvorak_Symphony_Nine" }).exists());
    // Each installed piece is opened as it is told: the last one stays open.
    EXPECT_EQ (GlobalPieceLoader::getInstance()->getCurrentPiece(), (PieceId { false, "Bruckner", "Bruckner_Symphony_Four" }));
    GlobalPieceLoader::getInstance()->closePiece();
}
