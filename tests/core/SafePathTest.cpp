/*
 * Checks how SafePath turns a name from outside into a file below a given folder. A refusal shows
 * as an empty juce::File, and join can also explain it through an optional string. The first two
 * tests look at the spelling of names. The third puts real symbolic links on disk, because there
 * the answer depends on where a path leads. It also contrasts join with joinEntry, which may name
 * a link itself.
 */
#include <gtest/gtest.h>

#include "core/SafePath.h"

#include <unistd.h>

namespace
{
// The false keeps the clean-up from following links, so it removes the links these tests make and
// not what they point to.
struct TempFolder
{
    juce::File root = juce::File::createTempFile ("safepath");
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively (false); }
};
} // namespace

TEST (SafePath, RefusesNamesThatLeaveTheFolderOrCannotBeNames)
{
    TempFolder temp;
    const auto folder = temp.root.getChildFile ("lib");
    ASSERT_TRUE (folder.createDirectory());

    using Depth = SafePath::Depth;
    // Dots alone are refused at any length, as in "..." or "Bookmarks/........", while "a.../..b"
    // passes because its parts hold other characters too. A tilde is refused at the start of any
    // part but allowed inside one, as in "a~b". The same kind of name can depend on the depth:
    // "a/b" fails as a single name, though relative paths may contain slashes.
    const struct
    {
        juce::String name;
        Depth depth;
        bool accepted;
        // Differs from the name where join tidies it: "Audio Files/" comes back without its final
        // slash. Null for refused names, where it is not read.
        const char* expectedRelative;
    } cases[] = {
        { "Beethoven", Depth::singleName, true, "Beethoven" },
        { "Symphony 3.qnt", Depth::singleName, true, "Symphony 3.qnt" },
        { juce::String (juce::CharPointer_UTF8 ("Dvo\xc5\x99\xc3\xa1k")), Depth::singleName, true, "Dvo\xc5\x99\xc3\xa1k" },
        { ".hidden", Depth::singleName, true, ".hidden" },
        { "a~b", Depth::singleName, true, "a~b" },
        { "Bookmarks/x.qntb", Depth::relativePath, true, "Bookmarks/x.qntb" },
        { "Audio Files/", Depth::relativePath, true, "Audio Files" },
        { "", Depth::singleName, false, nullptr },
        { "~", Depth::singleName, false, nullptr },
        { "~take.wav", Depth::singleName, false, nullptr },
        { "~/.config/autostart/x.desktop", Depth::relativePath, false, nullptr },
        { "Audio Files/~01_flute.wav", Depth::relativePath, false, nullptr },
        { "/etc/passwd", Depth::relativePath, false, nullptr },
        { "..", Depth::singleName, false, nullptr },
        { ".", Depth::singleName, false, nullptr },
        { "...", Depth::singleName, false, nullptr },
        { "Bookmarks/........", Depth::relativePath, false, nullptr },
        { "a.../..b", Depth::relativePath, true, "a.../..b" },
        { "a/../../b", Depth::relativePath, false, nullptr },
        { "a//b", Depth::relativePath, false, nullptr },
        { "a/./b", Depth::relativePath, false, nullptr },
        { "a/b", Depth::singleName, false, nullptr },
        { "a\\..\\b", Depth::relativePath, false, nullptr },
        { "line\nbreak", Depth::singleName, false, nullptr },
        { "tab\there", Depth::singleName, false, nullptr },
        { "del\x7f", Depth::singleName, false, nullptr },
        { juce::String::repeatedString ("x", 256), Depth::singleName, false, nullptr },
        { juce::String::repeatedString ("a/", 3000), Depth::relativePath, false, nullptr },
    };

    for (const auto& c : cases)
    {
        // Shortened because one of the names is 6000 characters long.
        SCOPED_TRACE (c.name.substring (0, 80).toStdString());
        juce::String why;
        const auto joined = SafePath::join (folder, c.name, c.depth, &why);
        if (c.accepted)
        {
            EXPECT_TRUE (why.isEmpty());
            // The expected text holds UTF-8 bytes for the accented name, so it is wrapped
            // explicitly; JUCE takes a plain char pointer for ASCII.
            EXPECT_EQ (joined.getFullPathName(), folder.getFullPathName() + "/" + juce::String (juce::CharPointer_UTF8 (c.expectedRelative)));
            EXPECT_TRUE (joined.isAChildOf (folder));
        }
        else
        {
            // Both signs of refusal have to agree: an empty file and a reason.
            EXPECT_EQ (joined, juce::File());
            EXPECT_TRUE (why.isNotEmpty());
        }
    }
}

TEST (SafePath, RefusesOverlongUtf8ThatJuceKeptInAName)
{
    TempFolder temp;
    const char* overlong = "\xf0\x80\x81\x81.qntb";
    // The four bytes F0 80 81 81 spell "A" (0x41) in a longer form than UTF-8 allows. The string
    // is built from a start and an end pointer to carry those bytes into the name.
    const juce::String name (juce::CharPointer_UTF8 (overlong), juce::CharPointer_UTF8 (overlong + std::strlen (overlong)));
    juce::String why;
    EXPECT_EQ (SafePath::join (temp.root, name, SafePath::Depth::singleName, &why), juce::File());
    // The reason is checked too, so that a refusal for some other cause does not pass.
    EXPECT_TRUE (why.contains ("UTF-8"));
}

TEST (SafePath, FollowsNoLinkOutOfTheFolder)
{
    TempFolder temp;
    const auto folder = temp.root.getChildFile ("lib");
    const auto outside = temp.root.getChildFile ("outside");
    ASSERT_TRUE (folder.createDirectory() && outside.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("inner").createDirectory());

    // A link out of the folder, a link that stays inside it and a dangling one.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), folder.getChildFile ("out").getFullPathName().toRawUTF8()), 0);
    // A relative target is resolved from the link's own folder, so "in" leads to lib/inner.
    ASSERT_EQ (::symlink ("inner", folder.getChildFile ("in").getFullPathName().toRawUTF8()), 0);
    // Its target "later" is not created, so the link cannot be resolved to an existing file, yet
    // it still points outside.
    ASSERT_EQ (::symlink (outside.getChildFile ("later").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("dangling").getFullPathName().toRawUTF8()),
               0);

    // Parts that do not exist yet are no reason to refuse: "not-yet/file.txt" passes, while
    // "out/new/deeper" fails because the existing part of it leaves the folder.
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        { "out", false },
        { "out/file.txt", false },
        { "out/new/deeper", false },
        { "dangling", false },
        { "dangling/x", false },
        { "in/file.txt", true },
        { "inner/new/file.txt", true },
        { "not-yet/file.txt", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SafePath::join (folder, c.name, SafePath::Depth::relativePath) != juce::File(), c.accepted);
    }

    // An entry to remove without following it: the link itself may be named, not what
    // lies behind it.
    EXPECT_EQ (SafePath::joinEntry (folder, "out"), folder.getChildFile ("out"));
    // The returned path is the link's own, even though nothing exists behind it.
    EXPECT_EQ (SafePath::joinEntry (folder, "dangling"), folder.getChildFile ("dangling"));
    // The exception covers the last part of a path only: here "out" would have to be passed
    // through to reach the file. The rules for spelling still hold as well, as "~out" shows.
    EXPECT_EQ (SafePath::joinEntry (folder, "out/file.txt", SafePath::Depth::relativePath), juce::File());
    EXPECT_EQ (SafePath::joinEntry (folder, "~out"), juce::File());

    // The folder itself may be reached through a link: what counts is where it leads.
    const auto linkedFolder = temp.root.getChildFile ("linked");
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    // Two links in a row: "linked" leads to lib, and "inner" lies within it. In the next check
    // "out" leads away from lib, so it is refused by this route too.
    EXPECT_NE (SafePath::join (linkedFolder, "inner", SafePath::Depth::singleName), juce::File());
    EXPECT_EQ (SafePath::join (linkedFolder, "out", SafePath::Depth::singleName), juce::File());
    // Without a folder there is nothing to stay inside, so the join is refused.
    EXPECT_EQ (SafePath::join (juce::File(), "x"), juce::File());
}
