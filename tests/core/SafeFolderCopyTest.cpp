/*
 * Runs SafeFolderCopy on small trees built on disk and checks both the result and what is left at
 * the target. Each table row adds one extra item to the same plain piece, so a refusal can be
 * traced to that item. A refused or cancelled copy must leave no target behind, not even the files
 * it could have copied. The last test counts how often the cancel callback is asked during a
 * single file.
 */
#include <gtest/gtest.h>

#include "core/SafeFolderCopy.h"

#include <sys/stat.h>

namespace
{
// createTempFile picks an unused path without creating anything, so the constructor makes the
// folder. The destructor removes it with all its contents, also when an ASSERT leaves the test
// early.
struct ScopedFolder
{
    ScopedFolder() { root.createDirectory(); }
    ~ScopedFolder() { root.deleteRecursively(); }
    const juce::File root = juce::File::createTempFile ("safe-folder-copy");
};

// Appends "d" once per level; it builds the path and creates nothing.
juce::File nested (const juce::File& top, int depth)
{
    auto folder = top;
    for (int i = 0; i < depth; ++i)
        folder = folder.getChildFile ("d");
    return folder;
}
} // namespace

TEST (SafeFolderCopy, CopiesPlainTreesAndRefusesLinksSpecialFilesAndDepth)
{
    enum class Extra
    {
        none,
        linkToFile,
        linkToFolder,
        pipe,
        depth32,
        depth33
    };
    const struct
    {
        const char* what;
        Extra extra;
        bool copied;
    } cases[] = {
        { "a plain piece", Extra::none, true },
        { "a link to a secret file", Extra::linkToFile, false },
        { "a link to a folder", Extra::linkToFolder, false },
        { "a named pipe", Extra::pipe, false },
        { "a file 32 folders deep", Extra::depth32, true },
        { "a file 33 folders deep", Extra::depth33, false },
    };

    for (const auto& c : cases)
    {
        // A new root for each case, so no extra item or copy from one row reaches the next.
        ScopedFolder folder;
        const auto source = folder.root.getChildFile ("Piece.qnt");
        ASSERT_TRUE (source.getChildFile ("Audio Files").createDirectory());
        ASSERT_TRUE (source.getChildFile ("Audio Files/001_a.wav").replaceWithText ("sound"));
        // Lies beside the source, not in it, so its text could enter the copy only through the
        // link.
        const auto secret = folder.root.getChildFile ("secret.txt");
        ASSERT_TRUE (secret.replaceWithText ("secret"));

        switch (c.extra)
        {
            case Extra::none: break;
            case Extra::linkToFile: ASSERT_TRUE (secret.createSymbolicLink (source.getChildFile ("Audio Files/002_b.wav"), true)); break;
            // The link leads to the root, which itself contains the source: a copy that followed
            // it would meet the same tree again and again.
            case Extra::linkToFolder: ASSERT_TRUE (folder.root.createSymbolicLink (source.getChildFile ("Resources"), true)); break;
            case Extra::pipe: ASSERT_EQ (::mkfifo (source.getChildFile ("Audio Files/003_c.wav").getFullPathName().toRawUTF8(), 0600), 0); break;
            case Extra::depth32:
            case Extra::depth33:
            {
                // The file inside has 32 or 33 folders between it and the source, one on each side
                // of the limit.
                const auto deep = nested (source, c.extra == Extra::depth32 ? 32 : 33);
                ASSERT_TRUE (deep.createDirectory());
                ASSERT_TRUE (deep.getChildFile ("f.txt").replaceWithText ("deep"));
                break;
            }
        }

        const auto target = folder.root.getChildFile ("copy");
        const auto result = SafeFolderCopy::copy (source, target);
        EXPECT_EQ (result.ok, c.copied) << c.what << ": " << result.failure;
        if (c.copied)
        {
            EXPECT_EQ (target.getChildFile ("Audio Files/001_a.wav").loadFileAsString(), "sound") << c.what;
        }
        else
        {
            EXPECT_FALSE (target.exists()) << c.what;
        }
        if (c.extra == Extra::depth32)
        {
            // The text at the bottom shows that the deepest allowed level was really copied, not
            // silently left out.
            EXPECT_EQ (nested (target, 32).getChildFile ("f.txt").loadFileAsString(), "deep");
        }
    }
}

TEST (SafeFolderCopy, ACancelInsideOneLargeFileStopsItAndLeavesNothing)
{
    ScopedFolder folder;
    const auto source = folder.root.getChildFile ("Piece.qnt");
    ASSERT_TRUE (source.createDirectory());
    // Each "x" is one byte, so the file is exactly four chunks long.
    ASSERT_TRUE (source.getChildFile ("big.wav").replaceWithText (juce::String::repeatedString ("x", 4 * SafeFolderCopy::chunkBytes)));

    int polls = 0;
    const auto target = folder.root.getChildFile ("copy");
    // Answers yes from the fourth question on. A total of exactly 4 shows that the copy asks
    // repeatedly within one file and does not ask again after the yes.
    const auto result = SafeFolderCopy::copy (source, target, [&] { return ++polls >= 4; });
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (polls, 4) << "the file was not cancelled between its chunks";
    EXPECT_FALSE (target.exists());
}
