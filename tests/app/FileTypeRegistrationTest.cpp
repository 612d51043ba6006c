/*
 * Checks the desktop entry and MIME package that registerFileTypes writes below a data folder, and
 * the quoting of the executable's path. Each registration that should succeed gets a temporary
 * folder of its own, and the tests read the resulting files back. They cover a first registration,
 * a repeated one, failed writes and a pipe standing where the entry belongs.
 */
#include <gtest/gtest.h>

#include "app/FileTypeRegistration.h"
#include "core/OutsideFile.h"
#include "../support/PipeWatchdog.h"
#include "../support/ScopedFileSizeLimit.h"

namespace
{
// createTempFile only picks an unused name, so registration has to create the folders itself. The
// destructor also cleans up when a failed ASSERT leaves the test early.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("xdg");
    ~TempFolder() { folder.deleteRecursively(); }
};
} // namespace

TEST (FileTypeRegistration, WritesADesktopEntryAndAMimePackageForBothTypes)
{
    TempFolder home;
    const juce::File executable ("/opt/Quintara/Quintara");
    ASSERT_TRUE (FileTypeRegistration::registerFileTypes (executable, home.folder, false));

    const auto desktop = home.folder.getChildFile ("applications/quintara.desktop").loadFileAsString();
    EXPECT_TRUE (desktop.startsWith ("[Desktop Entry]\n"));
    EXPECT_TRUE (desktop.contains ("\nExec=\"/opt/Quintara/Quintara\" %f\n"));
    EXPECT_TRUE (desktop.contains ("MimeType=application/x-quintara-package;application/x-quintara-playlist;"));

    const auto mime = juce::parseXML (home.folder.getChildFile ("mime/packages/quintara.xml"));
    ASSERT_NE (mime, nullptr);
    std::map<juce::String, std::pair<juce::String, juce::String>> types;
    // Keyed by type name, so the order of the entries does not matter; a missing type reads as a
    // pair of empty strings and fails its comparison.
    for (auto* type : mime->getChildWithTagNameIterator ("mime-type"))
        types[type->getStringAttribute ("type")] = { type->getChildByName ("comment")->getAllSubText(),
                                                     type->getChildByName ("glob")->getStringAttribute ("pattern") };

    EXPECT_EQ (types["application/x-quintara-package"], std::make_pair (juce::String ("Quintara audio file"), juce::String ("*.qnt")));
    EXPECT_EQ (types["application/x-quintara-playlist"], std::make_pair (juce::String ("Quintara play list"), juce::String ("*.qntl")));
}

TEST (FileTypeRegistration, UnchangedEntriesAreNotRewritten)
{
    TempFolder home;
    const juce::File executable ("/opt/Quintara/Quintara");
    ASSERT_TRUE (FileTypeRegistration::registerFileTypes (executable, home.folder, false));
    const auto entry = home.folder.getChildFile ("applications/quintara.desktop");
    // A date far in the past makes any rewrite visible, since writing would stamp the file with
    // the current time.
    const auto old = juce::Time (2001, 1, 1, 0, 0);
    entry.setLastModificationTime (old);

    ASSERT_TRUE (FileTypeRegistration::registerFileTypes (executable, home.folder, false));
    EXPECT_EQ (entry.getLastModificationTime(), old);

    // Another executable path changes the Exec line, so this time the entry has to be written.
    ASSERT_TRUE (FileTypeRegistration::registerFileTypes (juce::File ("/usr/bin/quintara"), home.folder, false));
    EXPECT_NE (entry.getLastModificationTime(), old);
}

TEST (FileTypeRegistration, AFullDiskKeepsTheWholePreviousEntryAndSaysSo)
{
    TempFolder home;
    ASSERT_TRUE (FileTypeRegistration::registerFileTypes (juce::File ("/opt/Quintara/Quintara"), home.folder, false));
    const auto entry = home.folder.getChildFile ("applications/quintara.desktop");
    const auto before = entry.loadFileAsString();
    // The entry must be longer than the limit of 100 set below, or the write would fit and not
    // fail. The margin also covers the second path, which is five characters shorter.
    ASSERT_GT (before.length(), 120);

    {
        ScopedFileSizeLimit full (100);
        EXPECT_FALSE (FileTypeRegistration::registerFileTypes (juce::File ("/usr/bin/quintara"), home.folder, false));
    }
    EXPECT_EQ (entry.loadFileAsString(), before);
    // Only the entry itself may remain: a failed write leaves no partial file beside it.
    EXPECT_EQ (entry.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A pipe in the desktop entry's place is never opened (the start-up would wait in open for a
// writer): the entry is written over it.
TEST (FileTypeRegistration, APipeInTheEntrysPlaceIsReplacedWithoutBeingOpened)
{
    TempFolder home;
    const auto entry = home.folder.getChildFile ("applications/quintara.desktop");
    ASSERT_TRUE (entry.getParentDirectory().createDirectory());
    PipeWatchdog pipe (entry, 5000);
    ASSERT_TRUE (pipe.isReady());

    EXPECT_TRUE (FileTypeRegistration::registerFileTypes (juce::File ("/opt/Quintara/Quintara"), home.folder, false));
    pipe.stop();
    EXPECT_FALSE (pipe.hadToRelease());
    // Checked before loading, because reading a pipe without a writer would block the test.
    ASSERT_TRUE (OutsideFile::isRegularFile (entry));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (entry.loadFileAsData (bytes));
    EXPECT_TRUE (bytes.toString().contains ("\nExec=\"/opt/Quintara/Quintara\" %f\n"));
}

TEST (FileTypeRegistration, AnUnwritableFolderFailsQuietly)
{
    // Folders cannot be created in /proc, even by root, so this fails whatever rights the test
    // runs with.
    EXPECT_FALSE (FileTypeRegistration::registerFileTypes (juce::File ("/opt/Quintara/Quintara"),
                                                           juce::File ("/proc/quintara-cannot-write-here"), false));
}

TEST (FileTypeRegistration, ExecPathsWithReservedCharactersStayOneArgument)
{
    // Two layers of escaping apply: quoting puts a backslash before a dollar sign, double quote,
    // backtick or backslash, then the entry's string rules double every backslash. So $ gets two
    // backslashes in front, and one backslash becomes two, then four. A percent sign is doubled
    // because a single one starts a field code such as %f.
    const std::pair<const char*, const char*> cases[] = {
        { "/opt/Quintara", "\"/opt/Quintara\"" },
        { "/home/me/My Apps/Quintara", "\"/home/me/My Apps/Quintara\"" },
        { "/x/$HOME/q", "\"/x/\\\\$HOME/q\"" },
        { "/x/a\"b", "\"/x/a\\\\\"b\"" },
        { "/x/`id`", "\"/x/\\\\`id\\\\`\"" },
        { "/x/100%", "\"/x/100%%\"" },
        { "/x/back\\slash", "\"/x/back\\\\\\\\slash\"" },
    };

    for (auto [path, quoted] : cases)
        EXPECT_EQ (FileTypeRegistration::quoteExecArgument (path), quoted) << path;
}
