#include <gtest/gtest.h>

#include "audio/JackMessages.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
/** What the calls write to standard error while it is redirected into a file. */
template <typename Calls>
std::string standardErrorOf (Calls&& calls)
{
    juce::TemporaryFile captured;
    std::fflush (stderr);
    const int saved = dup (STDERR_FILENO);
    auto* file = std::fopen (captured.getFile().getFullPathName().toRawUTF8(), "w");
    dup2 (fileno (file), STDERR_FILENO);
    calls();
    std::fflush (stderr);
    dup2 (saved, STDERR_FILENO);
    close (saved);
    std::fclose (file);
    return captured.getFile().loadFileAsString().toStdString();
}

using ClientOpen = void* (*) (const char*, int, int*, ...);
using ClientClose = int (*) (void*);
constexpr int noStartServer = 0x01; // JackNoStartServer
} // namespace

// Looking for a JACK server that does not run says nothing on standard error once libjack
// is quietened: the device scan of every start without JACK stays out of the log.
TEST (JackMessages, LookingForAServerThatDoesNotRunSaysNothing)
{
    auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        GTEST_SKIP() << "libjack is not installed";
    const auto open = (ClientOpen) dlsym (library, "jack_client_open");
    const auto close = (ClientClose) dlsym (library, "jack_client_close");
    ASSERT_NE (open, nullptr);
    // A server name nobody runs.
    const auto server = "quintara-test-" + juce::String (getpid());
    setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    auto tryToConnect = [&] {
        int status = 0;
        if (auto* client = open ("quintara-test", noStartServer, &status))
        {
            close (client);
            ADD_FAILURE() << "a JACK server named " << server << " runs";
        }
    };

    EXPECT_NE (standardErrorOf (tryToConnect), "") << "libjack said nothing even before it was quietened";
    ASSERT_TRUE (JackMessages::quieten());
    EXPECT_EQ (standardErrorOf (tryToConnect), "");
    unsetenv ("JACK_DEFAULT_SERVER");
    dlclose (library);
}
