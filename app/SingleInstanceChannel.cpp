#include "app/SingleInstanceChannel.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    return ::chmod (path.c_str(), 0700) == 0;
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsSameUser (int fd)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::getuid();
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::send (fd, data, size, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}
} // namespace

//==============================================================================
class SingleInstanceChannel::Listener : public juce::Thread
{
public:
    Listener (int fd, std::function<void (const juce::String&)> callback)
        : juce::Thread ("Single instance"), listenFd (fd), onCommandLine (std::move (callback)) {}

    ~Listener() override { stopThread (2000); }

    void run() override
    {
        while (! threadShouldExit())
        {
            pollfd waiting { listenFd, POLLIN, 0 };
            if (::poll (&waiting, 1, 100) <= 0)
                continue;

            const int client = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;

            if (peerIsSameUser (client))
                receive (client);

            ::close (client);
        }
    }

private:
    void receive (int client)
    {
        juce::MemoryBlock message;
        char buffer[4096];

        for (;;)
        {
            pollfd readable { client, POLLIN, 0 };
            if (::poll (&readable, 1, 2000) <= 0)
                return;

            const auto received = ::recv (client, buffer, sizeof (buffer), 0);
            if (received < 0)
                return;
            if (received == 0)
                break;

            message.append (buffer, (size_t) received);
            if (message.getSize() > (size_t) maxMessageBytes)
                return;
        }

        const char receipt = 1;
        writeAll (client, &receipt, 1);

        const auto commandLine = juce::String::fromUTF8 ((const char*) message.getData(), (int) message.getSize());
        juce::MessageManager::callAsync ([callback = onCommandLine, commandLine] { callback (commandLine); });
    }

    int listenFd;
    std::function<void (const juce::String&)> onCommandLine;
};

//==============================================================================
SingleInstanceChannel::SingleInstanceChannel (const juce::File& f) : folder (f) {}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopListening();

    if (listenFd >= 0)
    {
        ::close (listenFd);
        getSocketFile().deleteFile();
    }

    if (lockFd >= 0)
        ::close (lockFd);
}

SingleInstanceChannel& SingleInstanceChannel::getInstance()
{
    static SingleInstanceChannel instance ([] {
        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
            return juce::File (runtime).getChildFile ("quintara");
        return juce::File ("/tmp").getChildFile ("quintara-" + juce::String ((int) ::getuid()));
    }());
    return instance;
}

bool SingleInstanceChannel::becomePrimary()
{
    if (lockFd >= 0)
        return true;

    // Without a private folder there is no safe place to meet: run on our own.
    if (! makePrivateFolder (folder))
        return true;

    const auto lockPath = folder.getChildFile ("quintara.lock").getFullPathName().toStdString();
    const int fd = ::open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    lockFd = fd;

    // We hold the lock, so any socket file still there belongs to a dead process.
    sockaddr_un address;
    if (! fillAddress (getSocketFile(), address))
        return true;

    ::unlink (address.sun_path);
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd >= 0
        && (::bind (listenFd, (const sockaddr*) &address, sizeof (address)) != 0 || ::listen (listenFd, 8) != 0))
    {
        ::close (listenFd);
        listenFd = -1;
    }

    return true;
}

bool SingleInstanceChannel::sendToPrimary (const juce::String& commandLine, int timeoutMs) const
{
    sockaddr_un address;
    if (! fillAddress (getSocketFile(), address))
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto utf8 = commandLine.toStdString();

    do
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;

        if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
        {
            char receipt = 0;
            const bool delivered = writeAll (fd, utf8.data(), utf8.size())
                                && ::shutdown (fd, SHUT_WR) == 0
                                && ::recv (fd, &receipt, 1, 0) == 1;
            ::close (fd);
            return delivered;
        }

        ::close (fd);
        juce::Thread::sleep (50);
    }
    while (juce::Time::getMillisecondCounter() < deadline);

    return false;
}

void SingleInstanceChannel::startListening (std::function<void (const juce::String&)> onCommandLine)
{
    if (listenFd < 0 || listener != nullptr)
        return;

    listener = std::make_unique<Listener> (listenFd, std::move (onCommandLine));
    listener->startThread();
}

void SingleInstanceChannel::stopListening()
{
    listener.reset();
}

juce::String SingleInstanceChannel::joinCommandLine (const juce::StringArray& args)
{
    juce::String joined;

    for (const auto& arg : args)
        joined << (arg.containsChar (' ') && ! arg.isQuotedString() ? arg.quoted ('"') : arg) << ' ';

    return joined.trim();
}
