#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarkDocument.h"
#include "bookmarks/BookmarkListImport.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "core/FileReplacement.h"
#include "pieces/LibraryPaths.h"
#include "../support/MessageLoop.h"
#include "../support/MixState.h"
#include "../support/ScopedFileSizeLimit.h"
#include "../support/ScopedHome.h"

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A bookmark file of a piece, written where the test says; the piece is installed when
    asked (a folder with a metadata file is enough for a list to show it). */
juce::File writeBookmark (const juce::File& folder, const juce::String& fileName, const PieceId& piece, bool installed)
{
    if (installed)
    {
        const auto pieceFolder = LibraryPaths::pieceFolder (piece);
        pieceFolder.createDirectory();
        pieceFolder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/></PIECE_DATA>");
    }
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    BookmarkDocument::write (*BookmarkDocument::capture (&piece, {}, *InstrumentMapper::getInstance()), file);
    return file;
}

struct ListWorld
{
    ScopedHome home;
    CurrentBookmarkList lists;

    ListWorld()
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        LibraryPaths::bookmarkListsFolder().createDirectory();
    }
};
} // namespace

TEST (CurrentBookmarkList, NamesAreNeverTakenTwiceAndSaveAsNeedsAList)
{
    ListWorld w;
    EXPECT_EQ (w.lists.createNamedList ("my bookmark list", false), "my bookmark list");
    EXPECT_EQ (w.lists.createNamedList ("my bookmark list", false), "my bookmark list(2)");
    EXPECT_TRUE (w.lists.hasCurrentList());
    EXPECT_EQ (w.lists.currentListName(), "my bookmark list(2)");
    EXPECT_EQ (CurrentBookmarkList::listFolder ("my bookmark list").getChildFile ("Contents/PkgInfo").loadFileAsString(), "BNDL");

    auto names = w.lists.readListNames();
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "my bookmark list", "my bookmark list(2)" }));

    // Save as copies the current list and keeps it current; without one it creates nothing.
    EXPECT_EQ (w.lists.createNamedList ("copy", true), "copy");
    EXPECT_TRUE (CurrentBookmarkList::listFolder ("copy").isDirectory());
    EXPECT_EQ (w.lists.currentListName(), "my bookmark list(2)");
    CurrentBookmarkList fresh;
    EXPECT_EQ (fresh.createNamedList ("nothing", true), "nothing");
    EXPECT_FALSE (CurrentBookmarkList::listFolder ("nothing").exists());

    // Names that cannot be folders are refused.
    EXPECT_EQ (w.lists.createNamedList ("../escape", false), "");
    EXPECT_EQ (CurrentBookmarkList::listFolder (".."), juce::File());
}

TEST (CurrentBookmarkList, AListShowsTheBookmarksOfInstalledPiecesSortedByFullName)
{
    ListWorld w;
    w.lists.createList (CurrentBookmarkList::listFolder ("Etudes"));
    const auto folder = CurrentBookmarkList::listBookmarksFolder (w.lists.getFolder());
    writeBookmark (folder, "1111_zeta.qntb", { false, "Bach", "Bach_Suite_One" }, true);
    writeBookmark (folder, "2222_Alpha.qntb", { true, "me", "Etude" }, true);
    writeBookmark (folder, "3333_beta.qntb", { false, "Gone", "Gone_Piece_Away" }, false);
    w.lists.reloadList();

    EXPECT_EQ (w.lists.listBookmarkNames(), juce::StringArray ({ "Alpha / Etude / me", "zeta / Bach_Suite_One / Bach" }));
    EXPECT_TRUE (folder.getChildFile ("3333_beta.qntb").existsAsFile()); // kept on disk

    // Stepping does nothing before a selection; from the last it goes round to the first.
    auto* manager = BookmarksManager::getInstance();
    w.lists.nextListBookmark();
    EXPECT_FALSE (manager->isCurrentStored());
    w.lists.selectListBookmark (1);
    EXPECT_EQ (manager->getCurrentBookmark().name, "zeta");
    w.lists.nextListBookmark();
    EXPECT_EQ (manager->getCurrentBookmark().name, "Alpha");
    w.lists.previousListBookmark();
    EXPECT_EQ (manager->getCurrentBookmark().name, "zeta");
    BookmarksManager::deleteInstance();
}

TEST (CurrentBookmarkList, AnExportedListImportsBackAsTheSameFiles)
{
    ListWorld w;
    w.lists.createList (CurrentBookmarkList::listFolder ("Etudes"));
    const auto folder = CurrentBookmarkList::listBookmarksFolder (w.lists.getFolder());
    writeBookmark (folder, "1111_one.qntb", { false, "Bach", "Bach_Suite_One" }, true);
    writeBookmark (folder, "2222_two.qntb", { false, "Bach", "Bach_Suite_One" }, true);

    const auto exported = w.lists.exportList (w.home.root.getChildFile ("Etudes"));
    ASSERT_EQ (exported, w.home.root.getChildFile ("Etudes.qntl"));
    ASSERT_TRUE (exported.existsAsFile());

    const auto original = w.lists.getFolder();
    const auto kept = w.home.root.getChildFile ("kept");
    original.copyDirectoryTo (kept);
    original.deleteRecursively();

    EXPECT_EQ (w.lists.importList (exported), "");
    EXPECT_EQ (w.lists.currentListName(), "Etudes");
    EXPECT_EQ (w.lists.listBookmarkNames().size(), 2);
    for (const auto& entry : juce::RangedDirectoryIterator (kept, true, "*", juce::File::findFiles))
    {
        const auto copy = original.getChildFile (entry.getFile().getRelativePathFrom (kept));
        EXPECT_TRUE (copy.existsAsFile()) << copy.getFullPathName();
        EXPECT_TRUE (copy.hasIdenticalContentTo (entry.getFile())) << copy.getFullPathName();
    }

    // An archive that leaves its folder is refused and creates no list.
    const auto hostile = w.home.root.getChildFile ("Hostile.qntl");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (exported, 0, "../../outside.qntb");
        juce::FileOutputStream out (hostile);
        builder.writeToStream (out, nullptr);
    }
    EXPECT_NE (w.lists.importList (hostile), "");
    EXPECT_FALSE (CurrentBookmarkList::listFolder ("Hostile").exists());
    EXPECT_EQ (w.lists.currentListName(), "Etudes");
}

namespace
{
/** The working folder set for the life of the object: a path that JUCE mistakes for a
    relative one ("~name") lands there, inside the test's own home. */
struct ScopedWorkingFolder
{
    explicit ScopedWorkingFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};

/** Every file and link below a folder, by relative path, found without following a link
    (links and anything that is neither a file nor a folder are marked). */
juce::StringArray treeOf (const juce::File& root, const juce::String& prefix = {})
{
    juce::StringArray found;
    if (auto* dir = ::opendir (root.getFullPathName().toRawUTF8()))
    {
        while (auto* item = ::readdir (dir))
        {
            const juce::String name (juce::CharPointer_UTF8 (item->d_name));
            if (name == "." || name == "..")
                continue;
            const auto path = root.getFullPathName() + "/" + name;
            struct stat info {};
            ::lstat (path.toRawUTF8(), &info);
            if (S_ISDIR (info.st_mode))
                found.addArray (treeOf (juce::File (path), prefix + name + "/"));
            else
                found.add (prefix + name + (S_ISREG (info.st_mode) ? "" : " (not a file)"));
        }
        ::closedir (dir);
    }
    found.sort (false);
    return found;
}

/** An archive of every regular file below a folder, stored under its relative path. */
juce::File zipOf (const juce::File& folder, const juce::File& archive)
{
    juce::ZipFile::Builder builder;
    for (const auto& path : treeOf (folder))
        builder.addFile (juce::File (folder.getFullPathName() + "/" + path), 0, path);
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    builder.writeToStream (out, nullptr);
    return archive;
}

juce::File link (const juce::File& at, const juce::String& target)
{
    at.getParentDirectory().createDirectory();
    ::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8());
    return at;
}

/** The mode a file written now gets (the user's creation mask), and a file's own. */
mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}
} // namespace

TEST (CurrentBookmarkList, AnExportOnAFullDiskKeepsTheFileItWasToReplace)
{
    ListWorld w;
    w.lists.createList (CurrentBookmarkList::listFolder ("Etudes"));
    const auto folder = CurrentBookmarkList::listBookmarksFolder (w.lists.getFolder());
    for (int i = 0; i < 12; ++i)
        writeBookmark (folder, juce::String (1000 + i) + "_b.qntb", { false, "Bach", "Bach_Suite_One" }, true);

    const auto scratch = w.home.root.getChildFile ("scratch");
    scratch.createDirectory();
    const auto size = w.lists.exportList (scratch.getChildFile ("Etudes")).getSize();
    ASSERT_GT (size, 1000);

    const auto exports = w.home.root.getChildFile ("exports");
    exports.createDirectory();
    const auto previous = exports.getChildFile ("Etudes.qntl");
    previous.replaceWithText ("the list exported last week");
    {
        ScopedFileSizeLimit full ((rlim_t) size / 2);
        EXPECT_EQ (w.lists.exportList (previous), juce::File());
    }
    EXPECT_EQ (previous.loadFileAsString(), "the list exported last week");
    EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    EXPECT_EQ (w.lists.exportList (previous), previous);
    EXPECT_EQ (previous.getSize(), size);
}

TEST (CurrentBookmarkList, NamesBeginningWithATildeOrLeavingTheFolderWriteNothing)
{
    ListWorld w;
    const auto cwd = w.home.root.getChildFile ("cwd");
    cwd.createDirectory();
    ScopedWorkingFolder working (cwd);
    const auto lists = LibraryPaths::bookmarkListsFolder();
    const PieceId piece { false, "Bach", "Bach_Suite_One" };

    // List names typed by the user or taken from the name of a file given to the player.
    for (const juce::String name : { "~", "~evil", "..", "a/b", "~root" })
    {
        juce::String why;
        EXPECT_EQ (w.lists.createNamedList (name, false, &why), "") << name;
        EXPECT_TRUE (why.isNotEmpty()) << name;
        EXPECT_EQ (CurrentBookmarkList::listFolder (name), juce::File()) << name;

        const auto source = w.home.root.getChildFile ("in").getChildFile ("x");
        source.deleteRecursively();
        writeBookmark (source.getChildFile ("Bookmarks"), "1111_one.qntb", piece, true);
        // Named by text: the name may hold what a file name cannot.
        const juce::File chosen (w.home.root.getFullPathName() + "/in/" + name + ".qntl");
        if (! name.containsChar ('/') && name != "..")
        {
            chosen.deleteRecursively();
            source.moveFileTo (chosen);
            EXPECT_TRUE (w.lists.importList (chosen).contains ("cannot name a list")) << name;
        }
        EXPECT_EQ (treeOf (cwd), juce::StringArray()) << name;
        EXPECT_EQ (treeOf (lists), juce::StringArray()) << name;
    }

    // Names inside an archive: nothing lands in the home folder, the working folder or
    // beside the list. The archive may be refused whole; when it is taken, the list gets
    // its bookmark and nothing else.
    const auto source = w.home.root.getChildFile ("source");
    writeBookmark (source.getChildFile ("Bookmarks"), "1111_one.qntb", piece, true);
    for (const char* path : { "~/.config/autostart/x.desktop", "~x.desktop", "Bookmarks/~x.qntb", "~/Bookmarks/2222_two.qntb" })
    {
        const juce::File file (source.getFullPathName() + "/" + path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("[Desktop Entry]\nExec=touch /tmp/owned\n");
    }
    const juce::StringArray tildeList { "Tilde.qntl/Bookmarks/1111_one.qntb", "Tilde.qntl/Contents/PkgInfo" };
    const auto failure = w.lists.importList (zipOf (source, w.home.root.getChildFile ("Tilde.qntl")));
    EXPECT_FALSE (juce::File (w.home.root.getFullPathName() + "/.config/autostart/x.desktop").exists());
    EXPECT_FALSE (juce::File (w.home.root.getFullPathName() + "/Bookmarks/2222_two.qntb").exists());
    EXPECT_EQ (treeOf (cwd), juce::StringArray());
    EXPECT_EQ (treeOf (lists), failure.isEmpty() ? tildeList : juce::StringArray()) << failure;

    // An entry of the archive whose own name begins with "~" refuses it whole, as any
    // refused entry does; without it the list is taken.
    for (const char* path : { "~/.config/autostart/x.desktop", "~x.desktop", "~/Bookmarks/2222_two.qntb" })
        juce::File (source.getFullPathName() + "/" + path).deleteFile();
    juce::File (source.getFullPathName() + "/~").deleteRecursively();
    lists.deleteRecursively();
    EXPECT_TRUE (w.lists.importList (zipOf (source, w.home.root.getChildFile ("Tilde.qntl"))).contains ("~"));
    EXPECT_EQ (treeOf (lists), juce::StringArray());
    juce::File (source.getFullPathName() + "/Bookmarks/~x.qntb").deleteFile();
    EXPECT_EQ (w.lists.importList (zipOf (source, w.home.root.getChildFile ("Tilde.qntl"))), "");
    EXPECT_EQ (treeOf (lists), tildeList);

    // A bookmark file of such a name is not copied into a list.
    const auto odd = juce::File (source.getFullPathName() + "/Bookmarks/~x.qntb");
    odd.replaceWithText (juce::File (source.getFullPathName() + "/Bookmarks/1111_one.qntb").loadFileAsString());
    w.lists.readListNames();
    EXPECT_TRUE (w.lists.addToList (0, Bookmark::fromFile (odd)).isNotEmpty());
    EXPECT_EQ (treeOf (cwd), juce::StringArray());
    EXPECT_EQ (treeOf (lists), tildeList);
}

TEST (CurrentBookmarkList, AnImportTakesOnlyTheListsOwnFilesAndFollowsNoLink)
{
    ListWorld w;
    const auto lists = LibraryPaths::bookmarkListsFolder();
    const PieceId piece { false, "Bach", "Bach_Suite_One" };
    const auto secret = w.home.root.getChildFile ("secret");
    secret.replaceWithText ("-----BEGIN PRIVATE KEY-----");
    ::chmod (secret.getFullPathName().toRawUTF8(), 0600);
    const auto elsewhere = w.home.root.getChildFile ("elsewhere");
    writeBookmark (elsewhere, "3333_elsewhere.qntb", piece, true);

    const juce::StringArray wholeList { "Bookmarks/1111_good.qntb", "Contents/PkgInfo" };
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& source)> add;
        bool regularFilesOnly;            // can be an archive as well
        juce::StringArray expected;       // the list's files; empty: the import is refused
    };
    const Case cases[] = {
        { "links to the parent folders",
          [] (const juce::File& s) { link (s.getChildFile ("up"), ".."); link (s.getChildFile ("Bookmarks/up"), "../.."); },
          false, wholeList },
        { "a link to a private key named as a bookmark",
          [&] (const juce::File& s) { link (s.getChildFile ("Bookmarks/2222_key.qntb"), secret.getFullPathName()); },
          false, wholeList },
        { "the bookmark folder is a link",
          [&] (const juce::File& s) {
              s.getChildFile ("Bookmarks").deleteRecursively();
              link (s.getChildFile ("Bookmarks"), elsewhere.getFullPathName());
          },
          false, { "Contents/PkgInfo" } },
        { "the marker's folder is a link",
          [&] (const juce::File& s) {
              s.getChildFile ("Contents").deleteRecursively();
              elsewhere.getChildFile ("PkgInfo").replaceWithText ("LINK");
              link (s.getChildFile ("Contents"), elsewhere.getFullPathName());
          },
          false, wholeList },
        { "files that are no part of a list",
          [] (const juce::File& s) {
              juce::MemoryBlock big (300 * 1024, true);
              s.getChildFile ("Extra/film.bin").getParentDirectory().createDirectory();
              s.getChildFile ("Extra/film.bin").replaceWithData (big.getData(), big.getSize());
              s.getChildFile ("Bookmarks/notes.txt").replaceWithText ("notes");
              s.getChildFile ("Contents/Other").replaceWithText ("other");
              s.getChildFile ("Bookmarks/.9999_hidden.qntb").replaceWithText ("<BOOKMARK/>");
          },
          true, wholeList },
        { "a bookmark over the size limit, and one that is not a bookmark",
          [] (const juce::File& s) {
              s.getChildFile ("Bookmarks/5555_big.qntb").replaceWithText ("<BOOKMARK>" + juce::String::repeatedString ("x", 1 << 20) + "</BOOKMARK>");
              s.getChildFile ("Bookmarks/6666_junk.qntb").replaceWithText ("not a bookmark");
              s.getChildFile ("Bookmarks/6667_other.qntb").replaceWithText ("<PIECE_DATA/>");
          },
          true, wholeList },
        { "more bookmarks than a list may hold",
          [] (const juce::File& s) {
              for (int i = 0; i < BookmarkListImport::maxBookmarks; ++i)
                  s.getChildFile ("Bookmarks/" + juce::String (i) + "_n.qntb").create();
          },
          false, {} },
        // Last: the code before this check opened the pipe and waited for ever.
        { "a named pipe as a bookmark",
          [] (const juce::File& s) { ::mkfifo (s.getChildFile ("Bookmarks/4444_pipe.qntb").getFullPathName().toRawUTF8(), 0644); },
          false, wholeList },
    };

    const auto probe = w.home.root.getChildFile ("probe");
    FileReplacement::replaceWithData (probe, "x", 1);
    const auto usualMode = modeOf (probe);

    for (const auto& c : cases)
    {
        for (const bool asArchive : { false, true })
        {
            if (asArchive && ! c.regularFilesOnly)
                continue;
            const juce::String label = juce::String (c.name) + (asArchive ? " (archive)" : " (folder)");
            lists.deleteRecursively();
            lists.createDirectory();
            const auto source = w.home.root.getChildFile ("import").getChildFile ("Hostile.qntl");
            source.getParentDirectory().deleteRecursively();
            const auto good = writeBookmark (source.getChildFile ("Bookmarks"), "1111_good.qntb", piece, true);
            ::chmod (good.getFullPathName().toRawUTF8(), 0600);
            source.getChildFile ("Contents/PkgInfo").getParentDirectory().createDirectory();
            source.getChildFile ("Contents/PkgInfo").replaceWithText ("BNDL");
            c.add (source);
            const auto chosen = asArchive ? zipOf (source, source.getSiblingFile ("Packed.qntl")) : source;

            const auto failure = w.lists.importList (chosen);
            const auto list = lists.getChildFile (chosen.getFileName());
            if (c.expected.isEmpty())
            {
                EXPECT_TRUE (failure.isNotEmpty()) << label;
                EXPECT_EQ (treeOf (lists), juce::StringArray()) << label; // nothing written, no scratch left
                continue;
            }
            EXPECT_EQ (failure, "") << label;
            EXPECT_EQ (treeOf (list), c.expected) << label;
            EXPECT_EQ (treeOf (lists).size(), c.expected.size()) << label; // no scratch folder left
            EXPECT_EQ (list.getChildFile ("Contents/PkgInfo").loadFileAsString(), "BNDL") << label;
            EXPECT_EQ (w.lists.listBookmarkNames().size(), c.expected.contains ("Bookmarks/1111_good.qntb") ? 1 : 0) << label;
            if (list.getChildFile ("Bookmarks/1111_good.qntb").existsAsFile())
            {
                EXPECT_TRUE (list.getChildFile ("Bookmarks/1111_good.qntb").hasIdenticalContentTo (good)) << label;
                EXPECT_EQ (modeOf (list.getChildFile ("Bookmarks/1111_good.qntb")), usualMode) << label;
            }
        }
    }
}

TEST (CurrentBookmarkList, AnExportHoldsOnlyTheListsOwnFiles)
{
    ListWorld w;
    w.lists.createList (CurrentBookmarkList::listFolder ("Etudes"));
    const auto list = w.lists.getFolder();
    writeBookmark (CurrentBookmarkList::listBookmarksFolder (list), "1111_one.qntb", { false, "Bach", "Bach_Suite_One" }, true);
    const auto secret = w.home.root.getChildFile ("secret");
    secret.replaceWithText ("-----BEGIN PRIVATE KEY-----");
    link (list.getChildFile ("Bookmarks/2222_key.qntb"), secret.getFullPathName());
    link (list.getChildFile ("home"), w.home.root.getFullPathName());
    list.getChildFile ("Extra/notes.txt").getParentDirectory().createDirectory();
    list.getChildFile ("Extra/notes.txt").replaceWithText ("notes");

    const auto exported = w.lists.exportList (w.home.root.getChildFile ("Etudes"));
    ASSERT_TRUE (exported.existsAsFile());
    juce::ZipFile zip (exported);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Bookmarks/1111_one.qntb", "Contents/PkgInfo" }));

    // Saving as copies the same files.
    EXPECT_EQ (w.lists.createNamedList ("Copy", true), "Copy");
    EXPECT_EQ (treeOf (CurrentBookmarkList::listFolder ("Copy")), names);
}

TEST (CurrentBookmarkList, TheExportChooserSavesOneFileAndAsksBeforeReplacingOne)
{
    struct Case
    {
        int flag;
        bool wanted;
        const char* name;
    };
    const Case cases[] = {
        { juce::FileBrowserComponent::saveMode, true, "save mode" },
        { juce::FileBrowserComponent::canSelectFiles, true, "files" },
        { juce::FileBrowserComponent::warnAboutOverwriting, true, "a warning before an existing file is replaced" },
        { juce::FileBrowserComponent::openMode, false, "open mode" },
        { juce::FileBrowserComponent::canSelectDirectories, false, "folders" },
        { juce::FileBrowserComponent::canSelectMultipleItems, false, "several items" },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((CurrentBookmarkList::exportChooserFlags & c.flag) != 0, c.wanted) << c.name;
}

TEST (CurrentBookmarkList, TheImportWorksOnAWorkerAndEndsOnTheMessageThread)
{
    ListWorld w;
    const auto source = w.home.root.getChildFile ("Etudes.qntl");
    writeBookmark (source.getChildFile ("Bookmarks"), "1111_one.qntb", { false, "Bach", "Bach_Suite_One" }, true);

    bool ended = false, onMessageThread = false;
    juce::String failure = "not told";
    w.lists.importListAsync (source, [&] (const juce::String& f) {
        ended = true;
        failure = f;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    // Nothing is loaded before the message loop runs again.
    EXPECT_FALSE (w.lists.hasCurrentList());
    EXPECT_FALSE (ended);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ended; }, 20000));
    EXPECT_EQ (failure, "");
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (w.lists.currentListName(), "Etudes");
    EXPECT_EQ (w.lists.listBookmarkNames(), juce::StringArray ("one / Bach_Suite_One / Bach"));

    // A name that cannot be a list's is told at once; nothing is written.
    ended = false;
    w.lists.importListAsync (juce::File (w.home.root.getFullPathName() + "/~x.qntl"), [&] (const juce::String& f) {
        ended = true;
        failure = f;
    });
    EXPECT_TRUE (ended);
    EXPECT_TRUE (failure.contains ("~x.qntl"));

    // A list deleted while its import runs tells nothing and leaves no scratch folder.
    {
        CurrentBookmarkList gone;
        gone.importListAsync (source.getSiblingFile ("Etudes.qntl"), [&] (const juce::String&) { ended = false; });
    }
    MessageLoop::pump (200);
    EXPECT_TRUE (ended);
    for (const auto& name : treeOf (LibraryPaths::bookmarkListsFolder()))
        EXPECT_TRUE (name.startsWith ("Etudes.qntl/")) << name;
}
