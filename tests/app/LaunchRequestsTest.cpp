/*
 * Checks what becomes of a command line at launch: a package is installed or kept waiting, a
 * bookmark list is imported, and other text is dropped. Each routing test gives a new
 * LaunchRequests a handler that only records paths, then compares those records with what is
 * expected. Whether setUiReady() has been called decides if a package reaches the handler at once
 * or waits for installPendingPackage(). The demo piece test also depends on the piece folders on
 * disk, which it creates and deletes as it goes.
 */
#include <gtest/gtest.h>

#include "app/LaunchRequests.h"
#include "pieces/LibraryPaths.h"
#include "../support/ScopedHome.h"

namespace
{
struct RecordingHandler : LaunchRequests::Handler
{
    juce::StringArray packages, lists;
    void installPackage (const juce::String& path) override { packages.add (path); }
    void importBookmarkList (const juce::String& path) override { lists.add (path); }
};
} // namespace

TEST (LaunchRequests, CommandLinesAreRoutedByExtension)
{
    struct Case
    {
        const char* commandLine;
        bool uiReady;
        const char* installed;
        const char* imported;
        const char* pending;
    };

    // A list is imported even before the UI is ready, while a package then only becomes pending.
    // The extension's case matters: Piece.QNT is dropped, with nothing left pending.
    const Case cases[] = {
        { "/music/Piece.qnt", true, "/music/Piece.qnt", "", "" },
        { "/music/Piece.qnt", false, "", "", "/music/Piece.qnt" },
        { "\"/music/my piece.qnt\"", true, "/music/my piece.qnt", "", "" },
        { "/music/Lessons.qntl", false, "", "/music/Lessons.qntl", "" },
        { "\"/music/my list.qntl\"", true, "", "/music/my list.qntl", "" },
        { "/music/notes.txt", true, "", "", "" },
        { "/music/Piece.QNT", true, "", "", "" },
        { "ab", true, "", "", "" },
        { "\"\"", true, "", "", "" },
        { "", true, "", "", "" },
    };

    for (const auto& c : cases)
    {
        // Declared before the requests, so it is destroyed after the object that was given its
        // address.
        RecordingHandler handler;
        LaunchRequests requests;
        requests.setHandler (&handler);
        if (c.uiReady)
            requests.setUiReady();

        requests.handleCommandLine (c.commandLine);

        // Joining shows the number of calls too: none gives "", and two would give "a|b", which
        // matches no row.
        EXPECT_EQ (handler.packages.joinIntoString ("|"), c.installed) << c.commandLine;
        EXPECT_EQ (handler.lists.joinIntoString ("|"), c.imported) << c.commandLine;
        EXPECT_EQ (requests.getPendingPackagePath(), c.pending) << c.commandLine;
    }
}

TEST (LaunchRequests, APackageBeforeTheWindowWaitsAndOnlyTheLastOneIsKept)
{
    RecordingHandler handler;
    LaunchRequests requests;
    requests.setHandler (&handler);

    requests.handleCommandLine ("/a/First.qnt");
    requests.handleCommandLine ("\"/a/Second one.qnt\"");
    EXPECT_TRUE (handler.packages.isEmpty());

    requests.setUiReady();
    requests.installPendingPackage();
    EXPECT_EQ (handler.packages, juce::StringArray ("/a/Second one.qnt"));
    EXPECT_TRUE (requests.getPendingPackagePath().isEmpty());

    // The first call emptied the pending path, so a repeat must not install the package again.
    requests.installPendingPackage();
    EXPECT_EQ (handler.packages.size(), 1);
}

TEST (LaunchRequests, RelativePathsAreResolvedAgainstTheWorkingFolder)
{
    RecordingHandler handler;
    LaunchRequests requests;
    requests.setHandler (&handler);
    requests.setUiReady();

    requests.handleCommandLine ("pieces/Piece.qnt");
    ASSERT_EQ (handler.packages.size(), 1);
    EXPECT_EQ (handler.packages[0], juce::File::getCurrentWorkingDirectory().getChildFile ("pieces/Piece.qnt").getFullPathName());
}

TEST (LaunchRequests, PathFromCommandLine)
{
    EXPECT_EQ (LaunchRequests::pathFromCommandLine ("x"), "");
    // Two characters still give an empty path, and three are the shortest accepted; this also
    // covers a bare pair of quotes.
    EXPECT_EQ (LaunchRequests::pathFromCommandLine ("xy"), "");
    EXPECT_EQ (LaunchRequests::pathFromCommandLine ("xyz"), "xyz");
    EXPECT_EQ (LaunchRequests::pathFromCommandLine ("\"abc\""), "abc");
}

TEST (LaunchRequests, TheDemoPieceIsTakenOnlyByEmptyLibraries)
{
    ScopedHome home;
    const auto demo = juce::String (LaunchRequests::demoPieceOption) + "/opt/demo/Demo_Chorale_Brass.qnt";

    // New objects for each call leave the library folders as the only thing that can change the
    // answer for the same command line.
    auto installedBy = [&] (const juce::String& commandLine) {
        RecordingHandler handler;
        LaunchRequests requests;
        requests.setHandler (&handler);
        requests.setUiReady();
        requests.handleCommandLine (commandLine);
        return handler.packages.joinIntoString ("|");
    };

    EXPECT_EQ (installedBy (demo), "/opt/demo/Demo_Chorale_Brass.qnt");
    EXPECT_EQ (installedBy (juce::String (LaunchRequests::demoPieceOption) + "\"/opt/my demo/D.qnt\""), "/opt/my demo/D.qnt");
    EXPECT_EQ (installedBy (juce::String (LaunchRequests::demoPieceOption) + "/opt/demo/list.qntl"), "");

    // A composer folder without pieces still counts as empty; one piece in either library does not.
    LibraryPaths::composerFolder (false, "Nobody", true);
    EXPECT_EQ (installedBy (demo), "/opt/demo/Demo_Chorale_Brass.qnt");

    for (bool isUser : { true, false })
    {
        const PieceId piece { isUser, "Me", "Take" };
        LibraryPaths::pieceFolder (piece).createDirectory();
        EXPECT_EQ (installedBy (demo), "") << (isUser ? "user" : "store");
        // Removed before the next round, so that the store piece is tested alone and not hidden by
        // the user piece.
        LibraryPaths::pieceFolder (piece).deleteRecursively();
    }
    // Accepted again once both pieces are gone: the earlier refusals are not remembered.
    EXPECT_EQ (installedBy (demo), "/opt/demo/Demo_Chorale_Brass.qnt");
}
