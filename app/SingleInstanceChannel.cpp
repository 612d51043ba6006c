/*
 * Lets one process per user hold a file lock and listen on a Unix-domain socket, to which later
 * processes send their command lines. becomePrimary takes the lock and binds the socket;
 * startListening starts a thread that reads one connection at a time and puts accepted lines in
 * the Inbox. The Inbox holds them until a receiver is set, then posts them to the message thread.
 * A later process calls handOver, which alternates between trying the lock and sending until there
 * is an outcome or the deadline passes.
 */
#include "app/SingleInstanceChannel.h"

#include "core/StrictUtf8.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A folder that already exists is accepted only after the checks below, since under /tmp another
// user could have created the name first.
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    // lstat does not follow a symbolic link, so a link at this path fails the S_ISDIR test even if
    // it points to a folder.
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    // mkdir's mode does not touch a folder that was already there, so the mode is set again.
    return ::chmod (path.c_str(), 0700) == 0;
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    // The path must leave room for its terminating zero: with the 108 bytes Linux gives sun_path,
    // 107 characters fit and 108 do not. A longer path is refused, because a truncated one would
    // name a different socket.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsSameUser (int fd)
{
    // The kernel fills in the credentials, so the result does not depend on anything the peer
    // sends. A failed query counts as a different user.
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::getuid();
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". A deadline already
// passed gives 0, which makes poll check once and return.
int millisecondsUntil (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return (int) juce::jlimit ((long long) 0, (long long) std::numeric_limits<int>::max(), (long long) left);
}

// Waits until the descriptor is ready for the events or the deadline passes.
bool waitFor (int fd, short events, Clock::time_point deadline)
{
    for (;;)
    {
        pollfd ready { fd, events, 0 };
        const int result = ::poll (&ready, 1, millisecondsUntil (deadline));
        if (result > 0)
            return true;
        // A signal only interrupts the wait: the loop polls again with the time that is left, so
        // repeated signals cannot push the deadline back.
        if (result == 0 || errno != EINTR)
            return false;
    }
}

// Neither blocks nor raises SIGPIPE: a sender that has already gone must not stop the listener or
// end the player. The result is ignored, as nobody is left to tell.
void sendReceipt (int fd, char receipt)
{
    ::send (fd, &receipt, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}
} // namespace

//==============================================================================
// Command lines received and not yet handed to the application. The listener adds to it;
// once the receiver is set, each line is posted to the message thread in arrival order.
struct SingleInstanceChannel::Inbox : std::enable_shared_from_this<Inbox>
{
    // Called on the listener's thread. Without a receiver the line is only stored, since the
    // message thread may not be running yet.
    void add (const juce::String& line)
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (receiver)
            post (line);
        else
            waiting.push_back (line);
    }

    void setReceiver (std::function<void (const juce::String&)> newReceiver)
    {
        // The lock is held while the waiting lines are posted, so a line arriving at that moment
        // queues up behind them.
        const std::lock_guard<std::mutex> hold (lock);
        receiver = std::move (newReceiver);
        if (receiver)
            for (const auto& line : waiting)
                post (line);
        waiting.clear();
    }

private:
    // Called with the lock held, so that posts keep the order of arrival.
    void post (const juce::String& line)
    {
        // The message holds a shared_ptr to the inbox, so the inbox outlives the channel if a post
        // is still pending. This needs the inbox to be owned by a shared_ptr, as the channel's
        // constructor arranges.
        juce::MessageManager::callAsync ([inbox = shared_from_this(), line] {
            std::function<void (const juce::String&)> deliver;
            {
                // The receiver is looked up at delivery, not when posting, so one removed in
                // between is not called. It is copied and called after the lock is released;
                // otherwise a receiver that calls setReceiver would deadlock.
                const std::lock_guard<std::mutex> hold (inbox->lock);
                deliver = inbox->receiver;
            }
            if (deliver)
                deliver (line);
            else
                std::cerr << "Quintara: the player was closing; not opened: " << line << std::endl;
        });
    }

    // Guards both waiting and receiver, which the listener's thread and the message thread share.
    std::mutex lock;
    std::vector<juce::String> waiting;
    std::function<void (const juce::String&)> receiver;
};

//==============================================================================
class SingleInstanceChannel::Listener : public juce::Thread
{
public:
    Listener (int fd, std::shared_ptr<Inbox> target)
        : juce::Thread ("Single instance"), listenFd (fd), inbox (std::move (target)) {}

    ~Listener() override { stopThread (2000); }

    void run() override
    {
        while (! threadShouldExit())
        {
            pollfd waiting { listenFd, POLLIN, 0 };
            // The short timeout lets the loop look at threadShouldExit about ten times a second; a
            // plain accept could block until the next launch.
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
    // One sender at a time, each with its own deadline, so a sender that stalls cannot
    // keep the next one waiting for long.
    void receive (int client)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (receiveTimeoutMs);
        juce::MemoryBlock message;
        char buffer[4096];

        for (;;)
        {
            // Also returns when the sender closes its end; recv then gives 0, which marks the
            // message as complete.
            if (! waitFor (client, POLLIN, deadline))
                return;

            const auto received = ::recv (client, buffer, sizeof (buffer), 0);
            if (received < 0 && errno == EINTR)
                continue;
            if (received < 0)
                return;
            if (received == 0)
                break;

            message.append (buffer, (size_t) received);
            // Checked after every block, so memory stays bounded: at most 65536 bytes plus one
            // buffer of 4096 are held before the refusal.
            if (message.getSize() > (size_t) maxMessageBytes)
            {
                sendReceipt (client, refusedTooLong);
                std::cerr << "Quintara: refused a command line of more than " << maxMessageBytes
                          << " bytes from another launch" << std::endl;
                return;
            }
        }

        // Another process's bytes: JUCE's strings may only see well-formed UTF-8.
        juce::String line;
        if (! StrictUtf8::toString (message.getData(), message.getSize(), line))
        {
            sendReceipt (client, refusedNotText);
            std::cerr << "Quintara: refused a command line that is not valid UTF-8 from another launch" << std::endl;
            return;
        }
        // Stored before the receipt goes out, so a sender told "accepted" can exit knowing that
        // the inbox has its line.
        inbox->add (line);
        sendReceipt (client, accepted);
    }

    static constexpr int receiveTimeoutMs = 2000;

    int listenFd;
    std::shared_ptr<Inbox> inbox;
};

//==============================================================================
SingleInstanceChannel::SingleInstanceChannel (const juce::File& f) : folder (f), inbox (std::make_shared<Inbox>()) {}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopListening();

    if (lockFd >= 0)
        ::close (lockFd);
}

SingleInstanceChannel& SingleInstanceChannel::getInstance()
{
    // The variable is used only if it names an absolute path to an existing folder. The fallback
    // carries the user id because /tmp is shared: user 1000 gets /tmp/quintara-1000.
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
    // Makes repeated calls harmless: handOver calls this on every round, and opening the lock file
    // again would make a second descriptor whose flock conflicts with our own.
    if (lockFd >= 0)
        return true;

    // Without a private folder there is no safe place to meet: run on our own.
    if (! makePrivateFolder (folder))
        return true;

    const auto lockPath = folder.getChildFile ("quintara.lock").getFullPathName().toStdString();
    const int fd = ::open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;

    // LOCK_NB makes a held lock fail at once instead of waiting for the other process to end. The
    // kernel drops the lock with its last descriptor, so a player that crashed leaves none behind.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    // Kept open for as long as the channel exists, since closing it would give the lock away.
    // O_CLOEXEC above stops programs started by the player from keeping it.
    lockFd = fd;

    // We hold the lock, so any socket file still there belongs to a dead process.
    sockaddr_un address;
    if (! fillAddress (getSocketFile(), address))
        return true;

    ::unlink (address.sun_path);
    // bind fails on a path that exists, which is why the old file is removed first. From listen
    // onwards the kernel queues connections, even before startListening has run.
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd >= 0
        && (::bind (listenFd, (const sockaddr*) &address, sizeof (address)) != 0 || ::listen (listenFd, 8) != 0))
    {
        ::close (listenFd);
        listenFd = -1;
    }

    // Still the primary if the socket could not be set up: listenFd is then -1 and startListening
    // does nothing.
    return true;
}

namespace
{
enum class Attempt
{
    delivered,
    tooLong,
    notListening,   // nobody accepted or answered the connection: look again
    timedOut,
    failed
};

// Makes one attempt: connect, send everything, then wait for the receipt. Only notListening makes
// handOver try again; the other results end it.
Attempt sendOnce (const sockaddr_un& address, const std::string& message, Clock::time_point deadline)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Attempt::failed;

    // Closes the socket on every way out. Callers work out the Attempt from errno in the argument,
    // which is evaluated before close can change errno.
    const auto finish = [fd] (Attempt attempt) {
        ::close (fd);
        return attempt;
    };

    // A full backlog (EAGAIN) counts as nobody listening yet: it is tried again.
    if (::connect (fd, (const sockaddr*) &address, sizeof (address)) != 0)
        return finish (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN ? Attempt::notListening : Attempt::failed);

    // The socket does not block, so send may take only part of the message; the loop goes on from
    // the first unsent byte and waits for room on EAGAIN.
    for (size_t sent = 0; sent < message.size();)
    {
        const auto written = ::send (fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written > 0)
            sent += (size_t) written;
        else if (errno == EAGAIN)
        {
            if (! waitFor (fd, POLLOUT, deadline))
                return finish (Attempt::timedOut);
        }
        else if (errno != EINTR)
            return finish (errno == EPIPE || errno == ECONNRESET ? Attempt::notListening : Attempt::failed);
    }
    ::shutdown (fd, SHUT_WR);

    // Shutting down the writing side is what tells the listener that the message has ended.
    // Without it both ends would wait, one for more bytes and the other for the receipt.
    for (;;)
    {
        if (! waitFor (fd, POLLIN, deadline))
            return finish (Attempt::timedOut);

        char receipt = 0;
        const auto received = ::recv (fd, &receipt, 1, 0);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (received <= 0)
            return finish (Attempt::notListening); // closed without a receipt: it was ending
        if (receipt == SingleInstanceChannel::refusedTooLong)
            return finish (Attempt::tooLong);
        // A refusedNotText receipt (3) also ends up as failed.
        return finish (receipt == SingleInstanceChannel::accepted ? Attempt::delivered : Attempt::failed);
    }
}
} // namespace

SingleInstanceChannel::HandOver SingleInstanceChannel::handOver (const juce::String& commandLine, int timeoutMs)
{
    const auto message = commandLine.toStdString();
    if (message.size() > (size_t) maxMessageBytes)
        return HandOver::tooLong;

    sockaddr_un address;
    if (! fillAddress (getSocketFile(), address))
        return HandOver::failed;

    // One deadline covers all rounds, so connecting again does not start the time afresh.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // The lock is tried before each sending, so that this process takes over as soon as the
        // old player has gone.
        if (becomePrimary())
            return HandOver::becamePrimary;

        switch (sendOnce (address, message, deadline))
        {
            case Attempt::delivered: return HandOver::delivered;
            case Attempt::tooLong: return HandOver::tooLong;
            case Attempt::timedOut: return HandOver::noAnswer;
            case Attempt::failed: return HandOver::failed;
            case Attempt::notListening: break;
        }

        // The lock is held but nobody listens: the player is starting or ending.
        const int left = millisecondsUntil (deadline);
        if (left <= 0)
            return HandOver::noAnswer;
        // Pauses 50 ms between rounds, or less when less time is left: with 20 ms to go it sleeps
        // 20.
        juce::Thread::sleep (juce::jmin (50, left));
    }
}

// An empty string means there is nothing to report. The time is shown with one decimal, so 5000 ms
// reads "5.0 s".
juce::String SingleInstanceChannel::describe (HandOver outcome, int timeoutMs)
{
    switch (outcome)
    {
        case HandOver::delivered:
        case HandOver::becamePrimary:
            return {};
        case HandOver::tooLong:
            return "the command line is longer than " + juce::String (maxMessageBytes)
                 + " bytes; it was not handed to the running player";
        case HandOver::noAnswer:
            return "the running player did not answer within " + juce::String (timeoutMs / 1000.0, 1)
                 + " s; nothing was handed over";
        case HandOver::failed:
            return "the running player cannot be reached; nothing was handed over";
    }
    return {};
}

void SingleInstanceChannel::startListening()
{
    // Does nothing without a socket or when a listener already runs, so a second call starts no
    // second thread.
    if (listenFd < 0 || listener != nullptr)
        return;

    listener = std::make_unique<Listener> (listenFd, inbox);
    listener->startThread();
}

void SingleInstanceChannel::setReceiver (std::function<void (const juce::String&)> receiver)
{
    inbox->setReceiver (std::move (receiver));
}

void SingleInstanceChannel::stopListening()
{
    // The thread is stopped before its descriptor is closed; otherwise it could poll a number the
    // system has since given to another file.
    listener.reset();

    if (listenFd >= 0)
    {
        ::close (listenFd);
        // Marks the socket as gone, so the destructor's call after an earlier stop does not unlink
        // a path that is no longer ours.
        listenFd = -1;
        // Not File::deleteFile: JUCE takes a socket for a folder (S_IFSOCK contains the
        // S_IFDIR bit) and tries rmdir.
        ::unlink (getSocketFile().getFullPathName().toRawUTF8());
    }
}

// The arguments -a and my file become -a "my file". One that is already quoted is left alone, and
// trim removes the blank added after the last.
juce::String SingleInstanceChannel::joinCommandLine (const juce::StringArray& args)
{
    juce::String joined;

    for (const auto& arg : args)
        joined << (arg.containsChar (' ') && ! arg.isQuotedString() ? arg.quoted ('"') : arg) << ' ';

    return joined.trim();
}
