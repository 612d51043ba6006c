/*
 * Fills a folder with plain files, badly encoded names, a subfolder, a link and a pipe, then lists
 * it with different options. The first listing uses the defaults, the second selects by suffix and
 * asks for links and other kinds as well, and the last leaves out folders.
 */
#include <gtest/gtest.h>

#include "core/FolderListing.h"
#include "core/StrictUtf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct TempFolder
{
    juce::File root = juce::File::createTempFile ("listing");
    TempFolder() { root.createDirectory(); }
    // Passing false keeps the deletion from following links, since the test makes one that leads
    // outside this folder.
    ~TempFolder() { root.deleteRecursively (false); }
};

/** Creates a file by its raw bytes, as an archiver or another program could. */
void createRaw (const juce::File& folder, const std::string& name)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY, 0644);
    // In a helper, a failed ASSERT only leaves the helper; the calling test goes on with the file
    // missing.
    ASSERT_GE (fd, 0);
    ::close (fd);
}

juce::StringArray names (const std::vector<FolderListing::Entry>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        result.add (e.name);
    return result;
}
} // namespace

TEST (FolderListing, SkipsNamesThatAreNotUtf8AndNeverFollowsLinks)
{
    TempFolder temp;
    const auto folder = temp.root;
    createRaw (folder, "b.qnt");
    createRaw (folder, "A.QNT");
    createRaw (folder, ".hidden.qnt");
    createRaw (folder, "x\xf0\x80\x81\x81.qnt");   // overlong "A"
    createRaw (folder, "y\xed\xa0\x80.qnt");       // an encoded surrogate
    createRaw (folder, "notes.txt");
    ASSERT_TRUE (folder.getChildFile ("sub.qnt").createDirectory());
    ASSERT_EQ (::symlink ("/etc/passwd", folder.getChildFile ("link.qnt").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qnt").getFullPathName().toRawUTF8(), 0600), 0);

    // Starts at -1 so that a count that was never written shows up. Only the two badly encoded
    // names are counted, not the link or the pipe.
    int skipped = -1;
    const auto all = FolderListing::list (folder, {}, &skipped);
    EXPECT_EQ (skipped, 2);
    EXPECT_EQ (names (all), juce::StringArray (".hidden.qnt", "A.QNT", "b.qnt", "notes.txt", "sub.qnt"));
    for (const auto& e : all)
        EXPECT_TRUE (StrictUtf8::isValid (e.file.getFullPathName()));

    FolderListing::Options packages;
    packages.hidden = false;
    packages.links = true;
    packages.others = true;
    packages.suffixes = { ".qnt" };
    const auto found = FolderListing::list (folder, packages);
    // An ASSERT, because the lines below index into the result. A.QNT is found by the suffix
    // ".qnt", so case does not matter.
    ASSERT_EQ (names (found), juce::StringArray ("A.QNT", "b.qnt", "link.qnt", "pipe.qnt", "sub.qnt"));
    EXPECT_EQ (found[2].kind, FolderListing::Kind::link);
    EXPECT_EQ (found[3].kind, FolderListing::Kind::other);
    EXPECT_EQ (found[4].kind, FolderListing::Kind::folder);

    packages.folders = false;
    // The five entries above less the folder sub.qnt leave four, with the link and the pipe still
    // among them.
    EXPECT_EQ (FolderListing::files (folder, packages).size(), 4);
    EXPECT_TRUE (FolderListing::list (folder.getChildFile ("missing")).empty());
}
