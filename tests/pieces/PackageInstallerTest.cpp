#include <gtest/gtest.h>

#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"
#include "../support/PipeWatchdog.h"
#include "../support/ScopedHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String metadata (const juce::String& install)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PIECE_DATA><GLOBAL/>" + install + "</PIECE_DATA>";
}

/** A piece folder with its metadata and one audio file holding sound. */
juce::File writePiece (const juce::File& folder, const juce::String& install, const juce::String& sound)
{
    folder.getChildFile ("Audio Files").createDirectory();
    folder.getChildFile ("QuinMeta.qntb").replaceWithText (metadata (install));
    folder.getChildFile ("Audio Files/001_a.wav").replaceWithText (sound);
    return folder;
}

/** The folder's parent's content for that folder, as a ZIP archive next to it. */
juce::File zipOf (const juce::File& pieceFolder, const juce::String& packageName)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : juce::RangedDirectoryIterator (pieceFolder, true, "*", juce::File::findFiles))
        builder.addFile (entry.getFile(), 6, pieceFolder.getFileName() + "/" + entry.getFile().getRelativePathFrom (pieceFolder));
    const auto package = pieceFolder.getParentDirectory().getParentDirectory().getChildFile (packageName);
    package.deleteFile();
    juce::FileOutputStream out (package);
    builder.writeToStream (out, nullptr);
    return package;
}

juce::StringArray hiddenAsides (const juce::File& composerFolder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (composerFolder, false, ".replaced-*", juce::File::findDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}
} // namespace

// A package says where it belongs, but the user library is the user's own: whatever
// "IsUserFile" says, a package (archive or folder, from the file manager or the store)
// installs into the store library and never replaces the user's recording of that name.
TEST (PackageInstaller, PackagesNeverReachTheUserLibraryWhateverTheirMetadataSays)
{
    const struct
    {
        const char* what;
        const char* install;
    } cases[] = {
        { "IsUserFile 1", "<INSTALL><ComposerFolder value=\"Me\"/><IsUserFile value=\"1\"/></INSTALL>" },
        { "no IsUserFile", "<INSTALL><ComposerFolder value=\"Me\"/></INSTALL>" },
        { "IsUserFile 0", "<INSTALL><ComposerFolder value=\"Me\"/><IsUserFile value=\"0\"/></INSTALL>" },
    };

    for (const auto& c : cases)
    {
        for (const bool asArchive : { true, false })
        {
            ScopedHome home;
            const auto mine = LibraryPaths::pieceFolder ({ true, "Me", "Take" });
            writePiece (mine, "<INSTALL><ComposerFolder value=\"Me\"/><IsUserFile value=\"1\"/></INSTALL>", "my own recording");
            mine.getChildFile ("Bookmarks").createDirectory();
            mine.getChildFile ("Bookmarks/chorus.qntb").replaceWithText ("my bookmark");

            const auto source = writePiece (home.root.getChildFile ("incoming/Take.qnt"), c.install, "someone else's");
            const auto package = asArchive ? zipOf (source, "Take.qnt") : source;
            const auto result = PackageInstaller::install (package);

            ASSERT_TRUE (result.ok) << c.what << ": " << result.detail;
            EXPECT_FALSE (result.piece.isUser) << c.what;
            EXPECT_EQ (result.folder, LibraryPaths::pieceFolder ({ false, "Me", "Take" })) << c.what;
            EXPECT_EQ (result.folder.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "someone else's") << c.what;
            EXPECT_EQ (mine.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "my own recording") << c.what << (asArchive ? " (archive)" : " (folder)");
            EXPECT_EQ (mine.getChildFile ("Bookmarks/chorus.qntb").loadFileAsString(), "my bookmark") << c.what;
            EXPECT_EQ (LibraryPaths::listPieces (true, "Me").joinIntoString ("|"), "Take") << c.what;
        }
    }
}

// Replacing an installed piece keeps what the user made in it (bookmarks, documents),
// drops the rest of the old piece, and asks first when asked to.
TEST (PackageInstaller, ReplacingAsksFirstAndKeepsTheUsersBookmarksAndDocuments)
{
    ScopedHome home;
    const auto first = writePiece (home.root.getChildFile ("v1/Bach_Suite_One.qnt"), {}, "first edition");
    ASSERT_TRUE (PackageInstaller::install (zipOf (first, "v1.qnt")).ok);
    const auto installed = LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_One" });
    ASSERT_TRUE (installed.getChildFile ("Bookmarks").createDirectory());
    installed.getChildFile ("Bookmarks/mine.qntb").replaceWithText ("my bookmark");
    installed.getChildFile ("Bookmarks/shared.qntb").replaceWithText ("my edit of the package's bookmark");
    ASSERT_TRUE (installed.getChildFile ("Resources/User").createDirectory());
    installed.getChildFile ("Resources/User/notes.txt").replaceWithText ("my notes");
    installed.getChildFile ("stale.txt").replaceWithText ("only in the first edition");

    const auto second = writePiece (home.root.getChildFile ("v2/Bach_Suite_One.qnt"), {}, "second edition");
    second.getChildFile ("Bookmarks").createDirectory();
    second.getChildFile ("Bookmarks/package.qntb").replaceWithText ("the package's bookmark");
    second.getChildFile ("Bookmarks/shared.qntb").replaceWithText ("the package's version");
    const auto package = zipOf (second, "v2.qnt");

    // No: nothing changes.
    juce::Array<PieceId> asked;
    PackageInstaller::Options keep;
    keep.confirmReplace = [&] (const PieceId& id) { asked.add (id); return false; };
    const auto kept = PackageInstaller::install (package, keep);
    EXPECT_FALSE (kept.ok);
    EXPECT_TRUE (kept.kept);
    EXPECT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], (PieceId { false, "Bach", "Bach_Suite_One" }));
    EXPECT_EQ (installed.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "first edition");
    EXPECT_TRUE (installed.getChildFile ("stale.txt").existsAsFile());

    // Yes (a file), or nobody to ask (the store): replaced, the user's data carried over.
    for (const bool askFirst : { true, false })
    {
        asked.clear();
        PackageInstaller::Options replace;
        if (askFirst)
            replace.confirmReplace = [&] (const PieceId& id) { asked.add (id); return true; };
        const auto replaced = PackageInstaller::install (package, replace);
        ASSERT_TRUE (replaced.ok) << replaced.detail;
        EXPECT_EQ (asked.size(), askFirst ? 1 : 0);
        EXPECT_EQ (installed.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "second edition");
        EXPECT_FALSE (installed.getChildFile ("stale.txt").exists());
        EXPECT_EQ (installed.getChildFile ("Bookmarks/mine.qntb").loadFileAsString(), "my bookmark");
        EXPECT_EQ (installed.getChildFile ("Bookmarks/shared.qntb").loadFileAsString(), "my edit of the package's bookmark");
        EXPECT_EQ (installed.getChildFile ("Bookmarks/package.qntb").loadFileAsString(), "the package's bookmark");
        EXPECT_EQ (installed.getChildFile ("Resources/User/notes.txt").loadFileAsString(), "my notes");
        EXPECT_TRUE (hiddenAsides (installed.getParentDirectory()).isEmpty());
    }
}

// A named pipe as the package, or in a folder piece, is never opened (reading one waits
// for a writer for ever); links in a folder piece are not followed (they once copied a
// private file of the user's into the library).
TEST (PackageInstaller, PipesAndLinksInAPackageAreRefusedWithoutBeingOpened)
{
    enum class Hostile
    {
        pipeAsPackage,
        pipeInFolder,
        linkToSecretFile,
        linkToSecretFolder
    };
    const struct
    {
        const char* what;
        Hostile hostile;
    } cases[] = {
        { "a pipe named like a package", Hostile::pipeAsPackage },
        { "a folder piece holding a pipe", Hostile::pipeInFolder },
        { "a folder piece linking to a secret file", Hostile::linkToSecretFile },
        { "a folder piece linking to a secret folder", Hostile::linkToSecretFolder },
    };

    for (const auto& c : cases)
    {
        ScopedHome home;
        const auto secrets = home.root.getChildFile ("private");
        ASSERT_TRUE (secrets.createDirectory());
        const auto secret = secrets.getChildFile ("key.txt");
        ASSERT_TRUE (secret.replaceWithText ("TOP-SECRET"));
        ::chmod (secret.getFullPathName().toRawUTF8(), 0600);

        const auto piece = writePiece (home.root.getChildFile ("incoming/Bach_Suite_One.qnt"), {}, "sound");
        juce::File package = piece;
        std::unique_ptr<PipeWatchdog> watchdog;
        switch (c.hostile)
        {
            case Hostile::pipeAsPackage:
                package = home.root.getChildFile ("x.qnt");
                watchdog = std::make_unique<PipeWatchdog> (package);
                break;
            case Hostile::pipeInFolder:
                watchdog = std::make_unique<PipeWatchdog> (piece.getChildFile ("Audio Files/002_b.wav"));
                break;
            case Hostile::linkToSecretFile:
                ASSERT_TRUE (secret.createSymbolicLink (piece.getChildFile ("Audio Files/002_b.wav"), true));
                break;
            case Hostile::linkToSecretFolder:
                ASSERT_TRUE (secrets.createSymbolicLink (piece.getChildFile ("Resources"), true));
                break;
        }
        if (watchdog != nullptr)
        {
            ASSERT_TRUE (watchdog->isReady()) << c.what;
        }

        const auto result = PackageInstaller::install (package);
        if (watchdog != nullptr)
        {
            watchdog->stop();
            EXPECT_FALSE (watchdog->hadToRelease()) << c.what << ": the installer opened the pipe and waited";
        }
        EXPECT_FALSE (result.ok) << c.what;
        EXPECT_EQ (result.title, PackageInstaller::corruptedTitle) << c.what;
        EXPECT_TRUE (LibraryPaths::listComposers (false).isEmpty()) << c.what;
        for (const auto& entry : juce::RangedDirectoryIterator (LibraryPaths::dataFolder(), true, "*", juce::File::findFiles))
            EXPECT_NE (entry.getFile().loadFileAsString(), "TOP-SECRET") << c.what << ": " << entry.getFile().getFullPathName();
    }
}

// What a kill in the middle of an installation leaves is settled at the next start: the
// scratch folders go, a hidden piece whose place is empty comes back, and a hidden piece
// that was already replaced gives its user data to the new one and goes.
TEST (PackageInstaller, SettlingLeftoversOfInterruptedInstallations)
{
    ScopedHome home;
    const auto temp = LibraryPaths::dataFolder().getChildFile ("temp");
    ASSERT_TRUE (temp.getChildFile ("install-0123/content/Piece.qnt").createDirectory());
    ASSERT_TRUE (temp.getChildFile ("install-4567").createDirectory());

    const auto composer = LibraryPaths::composerFolder (false, "Bach", true);
    // Killed after the installed piece stepped aside, before the new one arrived.
    const auto lost = writePiece (composer.getChildFile (".replaced-aa/Bach_Suite_One.qnt"), {}, "the installed edition");
    lost.getChildFile ("Bookmarks").createDirectory();
    lost.getChildFile ("Bookmarks/b.qntb").replaceWithText ("bookmark");
    // Killed after the new piece arrived, before the user's data moved into it.
    const auto replaced = writePiece (composer.getChildFile (".replaced-bb/Bach_Suite_Two.qnt"), {}, "old edition");
    replaced.getChildFile ("Resources/User").createDirectory();
    replaced.getChildFile ("Resources/User/notes.txt").replaceWithText ("my notes");
    writePiece (composer.getChildFile ("Bach_Suite_Two.qnt"), {}, "new edition");
    // Killed between making the hidden folder and moving the piece into it.
    ASSERT_TRUE (composer.getChildFile (".replaced-cc").createDirectory());
    // A user's own folder that merely looks like scratch is not touched.
    ASSERT_TRUE (temp.getChildFile ("keep-me").createDirectory());

    // While another process installs (quintara-install holds the lock), what looks left
    // over is its own: nothing is settled.
    {
        const auto lockPath = LibraryPaths::dataFolder().getFullPathName() + "/.installing.lock";
        const int other = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE (other, 0);
        ASSERT_EQ (::flock (other, LOCK_EX), 0);
        EXPECT_EQ (PackageInstaller::settleInterruptedInstallations(), 0);
        EXPECT_TRUE (temp.getChildFile ("install-0123").isDirectory());
        EXPECT_TRUE (composer.getChildFile (".replaced-aa").isDirectory());
        ::close (other);
    }

    EXPECT_EQ (PackageInstaller::settleInterruptedInstallations(), 5);

    EXPECT_FALSE (temp.getChildFile ("install-0123").exists());
    EXPECT_FALSE (temp.getChildFile ("install-4567").exists());
    EXPECT_TRUE (temp.getChildFile ("keep-me").isDirectory());
    EXPECT_TRUE (hiddenAsides (composer).isEmpty()) << hiddenAsides (composer).joinIntoString (", ");

    const auto one = LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_One" });
    EXPECT_EQ (one.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "the installed edition");
    EXPECT_EQ (one.getChildFile ("Bookmarks/b.qntb").loadFileAsString(), "bookmark");
    const auto two = LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_Two" });
    EXPECT_EQ (two.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "new edition");
    EXPECT_EQ (two.getChildFile ("Resources/User/notes.txt").loadFileAsString(), "my notes");
    EXPECT_EQ (LibraryPaths::listPieces (false, "Bach").size(), 2);

    // Nothing left: a second start settles nothing.
    EXPECT_EQ (PackageInstaller::settleInterruptedInstallations(), 0);
}

namespace
{
/** A plain file at a name inside a piece where a folder belongs. */
void putFileAt (const juce::File& piece, const juce::String& name)
{
    const auto file = piece.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("a file, not a folder");
}

/** An installed piece of the first edition holding the user's own bookmark and document. */
juce::File installFirstEdition (const ScopedHome& home)
{
    const auto first = writePiece (home.root.getChildFile ("v1/Bach_Suite_One.qnt"), {}, "first edition");
    const auto installed = PackageInstaller::install (zipOf (first, "v1.qnt"));
    EXPECT_TRUE (installed.ok) << installed.detail;
    installed.folder.getChildFile ("Bookmarks").createDirectory();
    installed.folder.getChildFile ("Bookmarks/mine.qntb").replaceWithText ("my bookmark");
    installed.folder.getChildFile ("Resources/User").createDirectory();
    installed.folder.getChildFile ("Resources/User/notes.txt").replaceWithText ("my notes");
    installed.folder.getChildFile ("stale.txt").replaceWithText ("only in the first edition");
    return installed.folder;
}

/** The first edition is in place as it was, with the user's data, and nothing is left aside. */
void expectFirstEditionWhole (const juce::File& installed, const char* what)
{
    EXPECT_EQ (installed.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "first edition") << what;
    EXPECT_TRUE (installed.getChildFile ("stale.txt").existsAsFile()) << what;
    EXPECT_EQ (installed.getChildFile ("Bookmarks/mine.qntb").loadFileAsString(), "my bookmark") << what;
    EXPECT_EQ (installed.getChildFile ("Resources/User/notes.txt").loadFileAsString(), "my notes") << what;
    EXPECT_TRUE (hiddenAsides (installed.getParentDirectory()).isEmpty()) << what << ": " << hiddenAsides (installed.getParentDirectory()).joinIntoString (", ");
    EXPECT_TRUE (LibraryPaths::dataFolder().getChildFile ("temp").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << what;
}

/** Where a piece keeps the user's data, each held by a package as a file. */
constexpr const char* hostileLayouts[] = { "Bookmarks", "Resources", "Resources/User" };
} // namespace

// A package holding a file where a piece keeps the user's bookmarks or documents once
// took their place: the old piece was deleted with them and the installation said it
// had worked. Such a package is refused before the installed piece is touched.
TEST (PackageInstaller, APackageWithAFileWhereTheUsersDataBelongsIsRefused)
{
    for (const char* hostile : hostileLayouts)
    {
        for (const bool asArchive : { true, false })
        {
            ScopedHome home;
            const auto installed = installFirstEdition (home);
            const auto second = writePiece (home.root.getChildFile ("v2/Bach_Suite_One.qnt"), {}, "second edition");
            putFileAt (second, hostile);
            const auto package = asArchive ? zipOf (second, "v2.qnt") : second;

            int replacements = 0;
            PackageInstaller::Options options;
            options.beforeReplacing = [&] (const PieceId&) { ++replacements; };
            const auto result = PackageInstaller::install (package, options);

            const auto what = juce::String (hostile) + (asArchive ? " (archive)" : " (folder)");
            EXPECT_FALSE (result.ok) << what;
            EXPECT_EQ (result.title, PackageInstaller::corruptedTitle) << what;
            EXPECT_TRUE (result.detail.contains ("\"" + juce::String (hostile) + "\" as a file")) << what << ": " << result.detail;
            EXPECT_EQ (replacements, 0) << what << ": the installed piece was touched";
            expectFirstEditionWhole (installed, what.toRawUTF8());
        }
    }
}

// When a move of the user's data into the new piece fails, whatever had already moved goes
// back, the installed piece comes back whole and the installation fails. The move is made
// to fail by a file put where the new piece's folder is, after the package was checked
// (beforeReplacing runs just before the installed piece steps aside): rename(2) refuses to
// put a folder there whoever runs it, root included.
TEST (PackageInstaller, WhenTheUsersDataCannotMoveTheInstalledPieceComesBack)
{
    const struct
    {
        const char* occupied;
        const char* what;
    } cases[] = {
        { "Bookmarks", "the first move fails" },
        { "Resources/User", "the second move fails, after the bookmarks went into the new piece" },
    };

    for (const auto& c : cases)
    {
        ScopedHome home;
        const auto installed = installFirstEdition (home);
        const auto second = writePiece (home.root.getChildFile ("v2/Bach_Suite_One.qnt"), {}, "second edition");
        second.getChildFile ("Bookmarks").createDirectory();
        second.getChildFile ("Bookmarks/package.qntb").replaceWithText ("the package's bookmark");
        const auto package = zipOf (second, "v2.qnt");

        bool occupied = false;
        PackageInstaller::Options options;
        options.beforeReplacing = [&] (const PieceId&) {
            for (const auto& entry : juce::RangedDirectoryIterator (LibraryPaths::dataFolder().getChildFile ("temp"), true,
                                                                    "Bach_Suite_One.qnt", juce::File::findDirectories))
            {
                const auto into = entry.getFile().getChildFile (c.occupied);
                into.deleteRecursively();
                putFileAt (entry.getFile(), c.occupied);
                occupied = into.existsAsFile();
            }
        };
        const auto result = PackageInstaller::install (package, options);

        ASSERT_TRUE (occupied) << c.what << ": the new piece was not found in the scratch folder";
        EXPECT_FALSE (result.ok) << c.what;
        EXPECT_EQ (result.title, PackageInstaller::corruptedTitle) << c.what;
        expectFirstEditionWhole (installed, c.what);
        EXPECT_FALSE (installed.getChildFile ("Bookmarks/package.qntb").exists()) << c.what;
    }
}

// An installation killed before the user's data moved, into a new piece that holds a file
// where that data belongs (placed by an older installer, which did not refuse it): at the
// next start the hidden old piece comes back with all of the user's data, including what
// the killed installation had already moved into the new piece.
TEST (PackageInstaller, SettlingAReplacementWithNoPlaceForTheUsersDataBringsTheOldPieceBack)
{
    for (const char* hostile : hostileLayouts)
    {
        ScopedHome home;
        const auto composer = LibraryPaths::composerFolder (false, "Bach", true);
        const auto hidden = writePiece (composer.getChildFile (".replaced-aa/Bach_Suite_One.qnt"), {}, "old edition");
        const auto piece = writePiece (composer.getChildFile ("Bach_Suite_One.qnt"), {}, "new edition");
        putFileAt (piece, hostile);
        // The part that had a place in the new piece was already carried into it.
        const bool bookmarksBlocked = juce::String (hostile) == "Bookmarks";
        putFileAt (hidden, "Bookmarks/b.qntb");
        putFileAt (hidden, "Resources/User/notes.txt");
        const char* carried = bookmarksBlocked ? "Resources/User" : "Bookmarks";
        ASSERT_TRUE (piece.getChildFile (carried).getParentDirectory().createDirectory());
        ASSERT_TRUE (hidden.getChildFile (carried).moveFileTo (piece.getChildFile (carried))) << hostile;

        EXPECT_EQ (PackageInstaller::settleInterruptedInstallations(), 1) << hostile;

        EXPECT_EQ (piece.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "old edition") << hostile;
        EXPECT_TRUE (piece.getChildFile ("Bookmarks/b.qntb").existsAsFile()) << hostile;
        EXPECT_TRUE (piece.getChildFile ("Resources/User/notes.txt").existsAsFile()) << hostile;
        EXPECT_TRUE (hiddenAsides (composer).isEmpty()) << hostile;
        EXPECT_EQ (PackageInstaller::settleInterruptedInstallations(), 0) << hostile;
    }
}
