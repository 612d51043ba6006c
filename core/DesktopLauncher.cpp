#include "core/DesktopLauncher.h"

#include "core/DocumentCheck.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

bool DesktopLauncher::spawnDetached (const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;

    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back (const_cast<char*> (arg.c_str()));
    args.push_back (nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    // The child keeps only standard input, output and error: the player's files, sockets
    // and devices (not all of which JUCE opens close-on-exec) stay with the player.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t pid = 0;
    const int result = posix_spawnp (&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    if (result != 0)
        return false;

    // Reap the child whenever it ends, without anyone waiting for it.
    std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
    return true;
}

bool DesktopLauncher::openFile (const juce::File& file)
{
    if (DocumentCheck::check (file) != DocumentCheck::Problem::none)
        return false;
    return spawnDetached ({ "xdg-open", file.getFullPathName().toStdString() });
}

bool DesktopLauncher::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    return spawnDetached ({ "xdg-open", folder.getFullPathName().toStdString() });
}

bool DesktopLauncher::openAddress (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("https://") && ! address.startsWithIgnoreCase ("http://"))
        return false;
    return spawnDetached ({ "xdg-open", address.toStdString() });
}
