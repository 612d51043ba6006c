/*
 * Exercises the two operations of FileReplacement on real files in a temporary folder. Replacing
 * the content must either succeed whole or leave the old file, and in both cases no extra file
 * beside it. Renaming must refuse a target that is already there, whatever its kind, and tell why
 * through errno.
 */
#include <gtest/gtest.h>

#include "core/FileReplacement.h"
#include "../support/ScopedFileSizeLimit.h"

#include <cerrno>

namespace
{
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("replace");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};
} // namespace

TEST (FileReplacement, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("Composer.png");
    target.replaceWithText ("old picture");

    // These 65536 bytes are far above the 4096 allowed below, so the write cannot complete.
    const juce::MemoryBlock large (64 * 1024, true);
    {
        // The inner block ends the limit's life before the later replacement, which has to
        // succeed.
        ScopedFileSizeLimit full (4096);
        EXPECT_FALSE (FileReplacement::replaceWithData (target, large.getData(), large.getSize()));
    }
    EXPECT_EQ (target.loadFileAsString(), "old picture");
    // Only the target itself may be counted; a temporary left behind would make it 2.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    const char fresh[] = "new picture";
    // The size leaves out the literal's closing null, so 11 bytes are written.
    EXPECT_TRUE (FileReplacement::replaceWithData (target, fresh, sizeof (fresh) - 1));
    EXPECT_EQ (target.loadFileAsString(), "new picture");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    EXPECT_FALSE (FileReplacement::replaceWithData (temp.folder, fresh, sizeof (fresh) - 1));
}

// An empty block has no bytes to point at: its data is null, which must not reach the
// stream's copy (undefined behaviour, caught by the sanitizer build). The result is an
// empty file all the same, as an empty marker or bookmark copied from a list is.
TEST (FileReplacement, NoBytesReplaceAFileWithAnEmptyOne)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("PkgInfo");
    target.replaceWithText ("BNDL");

    const juce::MemoryBlock none;
    ASSERT_EQ (none.getData(), nullptr);
    EXPECT_TRUE (FileReplacement::replaceWithData (target, none.getData(), none.getSize()));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (FileReplacement, RenamingWithoutReplacingMovesToAFreeNameAndNeverOverATakenOne)
{
    enum Kind { none, file, emptyFolder, fullFolder };
    struct Case
    {
        const char* name;
        Kind source, target;
        bool moved;
    };
    const Case cases[] = {
        { "a file to a free name", file, none, true },
        { "a folder to a free name", fullFolder, none, true },
        { "a file over a file", file, file, false },
        { "a file over an empty folder", file, emptyFolder, false },
        { "a folder over an empty folder", fullFolder, emptyFolder, false },
        { "a folder over a folder", fullFolder, fullFolder, false },
        { "a folder over a file", fullFolder, file, false },
    };
    for (const auto& c : cases)
    {
        TempFolder temp;
        // Kind none creates nothing, which leaves the name free. A full folder keeps its text in a
        // file named "inside", where textOf looks for it.
        auto make = [] (const juce::File& at, Kind kind, const juce::String& text) {
            if (kind == file)
                at.replaceWithText (text);
            if (kind == emptyFolder || kind == fullFolder)
                at.createDirectory();
            if (kind == fullFolder)
                at.getChildFile ("inside").replaceWithText (text);
        };
        auto textOf = [] (const juce::File& at) {
            return at.isDirectory() ? at.getChildFile ("inside").loadFileAsString() : at.loadFileAsString();
        };
        const auto from = temp.folder.getChildFile ("from"), to = temp.folder.getChildFile ("to");
        // The different texts show afterwards which of the two ended up at a path.
        make (from, c.source, "new");
        make (to, c.target, "old");

        // Cleared first, so that a value found below was set during this case. Calls that may
        // change errno must not be put between the rename and its check.
        errno = 0;
        EXPECT_EQ (FileReplacement::renameWithoutReplacing (from, to), c.moved) << c.name;
        if (c.moved)
        {
            EXPECT_FALSE (from.exists()) << c.name;
            EXPECT_EQ (textOf (to), "new") << c.name;
        }
        else
        {
            // Systems may report a folder that is not empty with either of these codes.
            EXPECT_TRUE (errno == EEXIST || errno == ENOTEMPTY) << c.name << ": " << errno;
            EXPECT_EQ (textOf (from), "new") << c.name;
            // An empty folder has no text to compare, so it is checked for still being there and
            // still empty.
            if (c.target == emptyFolder)
                EXPECT_TRUE (to.isDirectory() && to.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0) << c.name;
            else
                EXPECT_EQ (textOf (to), "old") << c.name;
        }
    }
}
