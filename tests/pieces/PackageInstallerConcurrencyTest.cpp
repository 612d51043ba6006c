/*
 * Installs small generated packages and checks the resulting piece folders: two installations at
 * the same time, one from a folder, and one over a piece that is already there. makePackage leaves
 * both the archive and its source folder behind, so a test can install the same piece in either
 * form. The archive is named after the piece, and the installed id takes its composer from the
 * first part of that name.
 */
#include <gtest/gtest.h>

#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"
#include "../support/ScopedHome.h"

#include <thread>

namespace
{
/** A package of one piece folder named so, as a ZIP archive. */
juce::File makePackage (const juce::File& folder, const juce::String& pieceName)
{
    // The extra source folder gives the archive its top level: entries are stored relative to it,
    // as in "Bach_Suite_One.qnt/QuinMeta.qntb".
    const auto source = folder.getChildFile ("source-" + pieceName).getChildFile (pieceName + ".qnt");
    source.getChildFile ("Audio Files").createDirectory();
    source.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/></PIECE_DATA>");
    // 100000 bytes, the size the concurrency test compares with after installing.
    source.getChildFile ("Audio Files/001_a.wav").replaceWithText (juce::String::repeatedString ("x", 100000));

    juce::ZipFile::Builder builder;
    for (const auto& entry : juce::RangedDirectoryIterator (source.getParentDirectory(), true, "*", juce::File::findFiles))
        builder.addFile (entry.getFile(), 6, entry.getFile().getRelativePathFrom (source.getParentDirectory()));
    const auto package = folder.getChildFile (pieceName + ".qnt");
    // Closed on return, so the archive is complete on disk when the caller gets its path.
    juce::FileOutputStream out (package);
    builder.writeToStream (out, nullptr);
    return package;
}
} // namespace

// Two installations at once (a download finishing while the user installs a package) run
// one after the other: both pieces arrive whole, and ThreadSanitizer stays quiet.
TEST (PackageInstallerConcurrency, TwoInstallationsAtOnceBothArrive)
{
    ScopedHome home;
    const auto first = makePackage (home.root, "Brahms_Symphony_One");
    const auto second = makePackage (home.root, "Mahler_Symphony_Five");

    // Each thread writes its own flag, and both are read only after join(), so they need no lock.
    bool firstOk = false, secondOk = false;
    std::thread other ([&] { firstOk = PackageInstaller::install (first).ok; });
    secondOk = PackageInstaller::install (second).ok;
    other.join();

    EXPECT_TRUE (firstOk);
    EXPECT_TRUE (secondOk);
    for (const PieceId id : { PieceId { false, "Brahms", "Brahms_Symphony_One" }, PieceId { false, "Mahler", "Mahler_Symphony_Five" } })
        EXPECT_EQ (LibraryPaths::pieceFolder (id).getChildFile ("Audio Files/001_a.wav").getSize(), 100000) << id.pieceName;
    // Neither installation may leave working files in the shared temp folder.
    EXPECT_TRUE (LibraryPaths::dataFolder().getChildFile ("temp").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST (PackageInstaller, AFolderIsCopiedAndAnInstalledPieceReplacedAfterItIsClosed)
{
    ScopedHome home;
    const auto package = makePackage (home.root, "Bach_Suite_One");
    const auto folder = home.root.getChildFile ("source-Bach_Suite_One/Bach_Suite_One.qnt");

    const auto installed = PackageInstaller::install (folder);
    ASSERT_TRUE (installed.ok);
    EXPECT_TRUE (folder.getChildFile ("QuinMeta.qntb").existsAsFile()); // the source stays
    // Adds a bookmark that the package does not contain, so its survival shows that it was carried
    // over.
    installed.folder.getChildFile ("Bookmarks").createDirectory();
    installed.folder.getChildFile ("Bookmarks/old.qntb").replaceWithText ("old");

    PieceId replaced;
    PackageInstaller::Options options;
    // Called with the id of the installed piece before its folder is touched, which gives the
    // program the chance to close that piece first.
    options.beforeReplacing = [&] (const PieceId& id) {
        replaced = id;
        EXPECT_TRUE (installed.folder.getChildFile ("Bookmarks/old.qntb").existsAsFile()); // still there when told
    };
    // The archive holds the same piece name as the folder installed above, so this second
    // installation has to replace it.
    ASSERT_TRUE (PackageInstaller::install (package, options).ok);
    EXPECT_EQ (replaced, installed.piece);
    // Replaced, with the user's bookmarks carried into the new piece.
    EXPECT_EQ (installed.folder.getChildFile ("Bookmarks/old.qntb").loadFileAsString(), "old");
    EXPECT_TRUE (installed.folder.getChildFile ("QuinMeta.qntb").existsAsFile());
}
