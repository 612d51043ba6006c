/*
 * Starts a real shell to see which descriptors a launched program inherits, then offers files to
 * openFile and compares its answers with what the recording opener received.
 */
#include <gtest/gtest.h>

#include "core/DesktopLauncher.h"
#include "../support/RecordingOpener.h"

#include <fcntl.h>
#include <unistd.h>

TEST (DesktopLauncher, StartedProgramsInheritOnlyTheStandardDescriptors)
{
    const auto report = juce::File::createTempFile ("fds");

    // A descriptor the player holds without close-on-exec, as some libraries open them.
    const int held = ::open ("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are expected in the report, so the held one must have a number of its own
    // to be told apart from them.
    ASSERT_GE (held, 3);

    const auto path = report.getFullPathName();
    // The shell lists the descriptors it finds open, writes them to a .part file and then renames
    // it. The awaited path therefore appears only once its text is complete.
    const auto script = "for fd in 0 1 2 " + juce::String (held) + "; do if [ -e /proc/self/fd/$fd ]; then printf '%s ' $fd; fi; done > '"
                      + path + ".part'; mv '" + path + ".part' '" + path + "'";
    ASSERT_TRUE (DesktopLauncher::spawnDetached ({ "sh", "-c", script.toStdString() }));

    // createTempFile only picks an unused name, so the file is missing until the shell's rename.
    // The wait ends after about 5 s (500 times 10 ms) if it never comes.
    for (int i = 0; i < 500 && ! report.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ::close (held);

    ASSERT_TRUE (report.existsAsFile());
    EXPECT_EQ (report.loadFileAsString(), "0 1 2 ");
    report.deleteFile();

    EXPECT_FALSE (DesktopLauncher::spawnDetached ({ "quintara-no-such-program" }));
    EXPECT_FALSE (DesktopLauncher::openAddress ("file:///etc/passwd"));
}

TEST (DesktopLauncher, OnlyDocumentsThatPassTheCheckReachTheDesktop)
{
    RecordingOpener opener;
    const auto folder = juce::File::createTempFile ("documents");
    folder.createDirectory();

    struct Case
    {
        juce::String name;
        std::string content;
        bool opened;
    };
    const Case cases[] = {
        { "setup.exe", std::string ("MZ\x90\0\x03\0\0\0", 8), false },          // run by Wine where it is installed
        { "tool.jar", std::string ("PK\x03\x04", 4) + "META-INF/MANIFEST.MF", false },
        { "page.html", "<html><script>alert(1)</script></html>", false },
        { "invoice" + juce::String::charToString (0x202e) + "fdp.txt", "plain words", false },
        { "entry.txt", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", false },
        { "script.txt", "#!/bin/sh\nid\n", false },
        { "score.pdf", "%PDF-1.7\n", true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.content.data(), c.content.size())) << c.name;
        EXPECT_EQ (DesktopLauncher::openFile (file), c.opened) << c.name;
    }

    const auto opened = opener.opened (1);
    // Any other opened document would be joined on with a bar and break the match, so this also
    // checks that nothing else got through.
    EXPECT_EQ (opened.joinIntoString ("|"), folder.getChildFile ("score.pdf").getFullPathName());
    folder.deleteRecursively();
}
