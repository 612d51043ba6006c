#include "core/CommandLineArguments.h"
#include "core/CrashReport.h"
#include "app/QuintaraApplication.h"
#include "app/SingleInstanceChannel.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (QuintaraApplication)

// JUCE hands a second launch's command line to the running instance only on macOS and
// Windows. Here the hand-over happens before JUCE starts: a second launch delivers its
// command line through the channel and exits at once, without opening a window; when it
// cannot, it says why and exits with 1.
int main (int argc, char* argv[])
{
    CrashReport::install ("Quintara");
    CommandLineArguments commandLine (argc, argv);
    for (const auto& refused : commandLine.getRefused())
        std::cerr << "Quintara: " << refused << std::endl;
    const auto& args = commandLine.getArguments();
    if (args.contains ("--help"))
    {
        std::cout << "usage: quintara [PACKAGE.qnt|LIST.qntl]\n"
                     "  opens the player; a piece package is installed into the library and opened, a\n"
                     "  bookmark list imported. When a player already runs for this user, it is handed\n"
                     "  the file and this launch exits.\n";
        return 0;
    }

    auto& channel = SingleInstanceChannel::getInstance();

    if (! channel.becomePrimary())
    {
        const auto timeout = SingleInstanceChannel::handOverTimeoutMs;
        const auto outcome = channel.handOver (SingleInstanceChannel::joinCommandLine (args), timeout);
        if (outcome == SingleInstanceChannel::HandOver::delivered)
            return 0;

        if (outcome != SingleInstanceChannel::HandOver::becamePrimary)
        {
            std::cerr << "Quintara: " << SingleInstanceChannel::describe (outcome, timeout) << std::endl;
            return 1;
        }
    }

    // From here on, a later launch is acknowledged at once; its command line waits in the
    // channel until the application takes it.
    channel.startListening();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (commandLine.getArgc(), (const char**) commandLine.getArgv());
}
