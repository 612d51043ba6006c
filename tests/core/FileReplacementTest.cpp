#include <gtest/gtest.h>

#include "core/FileReplacement.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("replace");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// Writes beyond the limit fail with EFBIG, as they would on a full disk.
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST (FileReplacement, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("Composer.png");
    target.replaceWithText ("old picture");

    const juce::MemoryBlock large (64 * 1024, true);
    {
        ScopedFileSizeLimit full (4096);
        EXPECT_FALSE (FileReplacement::replaceWithData (target, large.getData(), large.getSize()));
    }
    EXPECT_EQ (target.loadFileAsString(), "old picture");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    const char fresh[] = "new picture";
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
