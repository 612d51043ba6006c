#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarkDocument.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "pieces/LibraryPaths.h"
#include "../support/MixState.h"
#include "../support/ScopedHome.h"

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
