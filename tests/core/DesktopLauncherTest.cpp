#include <gtest/gtest.h>

#include "core/DesktopLauncher.h"

#include <fcntl.h>
#include <unistd.h>

TEST (DesktopLauncher, StartedProgramsInheritOnlyTheStandardDescriptors)
{
    const auto report = juce::File::createTempFile ("fds");

    // A descriptor the player holds without close-on-exec, as some libraries open them.
    const int held = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (held, 3);

    const auto path = report.getFullPathName();
    const auto script = "for fd in 0 1 2 " + juce::String (held) + "; do if [ -e /proc/self/fd/$fd ]; then printf '%s ' $fd; fi; done > '"
                      + path + ".part'; mv '" + path + ".part' '" + path + "'";
    ASSERT_TRUE (DesktopLauncher::spawnDetached ({ "sh", "-c", script.toStdString() }));

    for (int i = 0; i < 500 && ! report.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ::close (held);

    ASSERT_TRUE (report.existsAsFile());
    EXPECT_EQ (report.loadFileAsString(), "0 1 2 ");
    report.deleteFile();

    EXPECT_FALSE (DesktopLauncher::spawnDetached ({ "quintara-no-such-program" }));
    EXPECT_FALSE (DesktopLauncher::openAddress ("file:///etc/passwd"));
}
