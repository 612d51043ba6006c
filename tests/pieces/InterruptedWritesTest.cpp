/*
 * Plants the remains of killed writes next to files that resemble them, runs
 * InterruptedWrites::settle() and checks that exactly the remains are gone. The prefixes are taken
 * from the classes that write such files, so the names planted here follow any change there.
 * Whether a name counts as a leftover also depends on its folder, which is why the test covers
 * settings, bookmark lists, both libraries and the temp folder.
 */
#include <gtest/gtest.h>

#include "core/FileReplacement.h"
#include "localisation/SettingsFiles.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/InterruptedWrites.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDocuments.h"
#include "pieces/StereoImport.h"
#include "../support/ScopedConfigHome.h"
#include "../support/ScopedHome.h"

#include <unistd.h>

namespace
{
// The parent folders are made first, as many of the paths lie several levels deep in folders that
// do not exist yet.
void writeFile (const juce::File& file, const juce::String& text = "bytes")
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}
} // namespace

TEST (InterruptedWrites, RemovesWhatKilledWritesLeftAndNothingElse)
{
    ScopedHome home;
    ScopedConfigHome config;
    const auto lists = LibraryPaths::bookmarkListsFolder();
    const auto piece = LibraryPaths::pieceFolder ({ true, "Schubert", "Quartet" });
    const auto store = LibraryPaths::pieceFolder ({ false, "Bach", "Suite" });
    const auto settings = SettingsFiles::folder();
    const auto temp = LibraryPaths::dataFolder().getChildFile ("temp");
    const juce::String replacing = FileReplacement::temporaryPrefix;
    const juce::String copying = PieceDocuments::partialCopyPrefix;
    const juce::String importing = InterruptedWrites::listImportPrefix;
    const auto userDocuments = "Resources/" + GlobalPieceLoader::resourceFolderName (GlobalPieceLoader::user) + "/";
    const auto teachers = "Resources/" + GlobalPieceLoader::resourceFolderName (GlobalPieceLoader::teachers) + "/";

    // In most entries the file itself carries the prefix. In the two list imports and the scratch
    // entry a parent folder carries it, and the file inside has an ordinary name, so the whole
    // folder has to go.
    const juce::File leftovers[] = {
        settings.getChildFile (replacing + "1a2b"),
        settings.getChildFile ("account/" + replacing + "3c"),
        lists.getChildFile ("Etudes.qntl/Bookmarks/" + replacing + "4d"),
        lists.getChildFile ("Etudes.qntl/Contents/" + replacing + "5e"),
        lists.getChildFile (importing + "6f-archive/Bookmarks/1111_a.qntb"),
        lists.getChildFile (importing + "6f-list/Contents/PkgInfo"),
        piece.getChildFile (replacing + "70"),
        piece.getChildFile ("Bookmarks/" + replacing + "81"),
        store.getChildFile ("Contents/" + replacing + "92"),
        piece.getChildFile (userDocuments + copying + "score.pdf"),
        store.getChildFile (teachers + copying + "notes.txt"),
        temp.getChildFile (juce::String (StereoImport::scratchPrefix) + "a3/Schubert/Quartet.qnt/QuinMeta.qntb"),
    };
    // Near misses: names without the exact prefix, finished files beside a partial copy of the
    // same name, and a copy prefix in a folder where no documents are copied.
    const juce::File kept[] = {
        settings.getChildFile ("settings.xml"),
        settings.getChildFile ("replacing-not-hidden"),
        lists.getChildFile ("Etudes.qntl/Bookmarks/1111_one.qntb"),
        lists.getChildFile ("import-visible.qntl/Contents/PkgInfo"),
        piece.getChildFile ("QuinMeta.qntb"),
        piece.getChildFile (userDocuments + "score.pdf"),
        piece.getChildFile ("Audio Files/" + copying + "001_a.wav"), // not a document folder
        store.getChildFile (teachers + "notes.txt"),
        temp.getChildFile ("other/file"),
    };
    for (const auto& file : leftovers)
        writeFile (file);
    for (const auto& file : kept)
        writeFile (file);

    // A link named as a leftover is not followed: what it points at stays.
    const auto outside = home.root.getChildFile ("outside");
    writeFile (outside.getChildFile ("precious"));
    // The name matches an interrupted import, so only the check for a link keeps settle() from
    // deleting the contents of outside.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), lists.getChildFile (importing + "77-list").getFullPathName().toRawUTF8()), 0);

    // A leftover folder counts once however much it holds. Each one here has a single file, so the
    // total equals the number of entries, 12, and the link adds nothing to it.
    EXPECT_EQ (InterruptedWrites::settle(), (int) std::size (leftovers));
    for (const auto& file : leftovers)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    EXPECT_FALSE (lists.getChildFile (importing + "6f-archive").exists());
    EXPECT_FALSE (lists.getChildFile (importing + "6f-list").exists());
    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_TRUE (outside.getChildFile ("precious").existsAsFile());

    // A second run finds nothing, so settling can be repeated without harm.
    EXPECT_EQ (InterruptedWrites::settle(), 0);
}
