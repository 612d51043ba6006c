/*
 * These tests run several channels in one process, each standing for a launch of the player, and
 * let them meet in a temporary folder. The channel that takes the lock there is the primary one
 * and listens on a socket; a later one hands its command line over and gets a receipt or gives up
 * at a deadline. Accepted lines reach the receiver through the message loop, so a test has to pump
 * that loop before it looks at what arrived. Some tests use raw sockets and locks to play a
 * crashed, silent or careless partner.
 */
#include <gtest/gtest.h>

#include "app/SingleInstanceChannel.h"

#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// createTempFile only picks an unused name, so the folder does not exist at first. becomePrimary
// creates it, or a test does so itself, and the destructor removes it with the lock and socket
// files inside.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("channel");
    ~TempFolder() { folder.deleteRecursively(); }
};

/** Sends bytes to a listening channel as a sender that checks nothing would, and returns
    the receipt (0 when none came). */
char sendUnchecked (const SingleInstanceChannel& channel, const std::string& bytes)
{
    const auto socketPath = channel.getSocketFile().getFullPathName().toStdString();
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is left out of the copy, so the path always ends
    // in a zero.
    std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
    char receipt = 0;
    if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
    {
        ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown (fd, SHUT_WR);
        // Shutting down the sending side marks the end of the message, while this side can still
        // read the one-byte receipt. MSG_NOSIGNAL above matters when the listener closes early:
        // the send then fails with an error instead of ending the test process with SIGPIPE.
        if (::recv (fd, &receipt, 1, 0) != 1)
            receipt = 0;
    }
    ::close (fd);
    return receipt;
}

/** A running player's channel that keeps what it receives. */
struct ListeningChannel
{
    // Declared before the channel and so destroyed after it: the folder stays until the channel
    // has let go of its files.
    TempFolder temp;
    SingleInstanceChannel first { temp.folder };
    juce::StringArray received;

    ListeningChannel()
    {
        EXPECT_TRUE (first.becomePrimary());
        first.startListening();
        first.setReceiver ([this] (const juce::String& line) { received.add (line); });
    }
};

// Runs the message loop in slices of 10 ms until count lines have come, for at most 200 slices or
// about two seconds. It does not fail when lines are missing; the caller has to check the content.
juce::StringArray pumpUntil (juce::StringArray& received, int count)
{
    for (int i = 0; i < 200 && received.size() < count; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return received;
}
} // namespace

TEST (SingleInstanceChannel, TheSecondLaunchHandsItsCommandLineToTheFirst)
{
    TempFolder temp;
    SingleInstanceChannel first (temp.folder);
    ASSERT_TRUE (first.becomePrimary());

    juce::StringArray received;
    first.startListening();
    first.setReceiver ([&] (const juce::String& line) { received.add (line); });

    SingleInstanceChannel second (temp.folder);
    EXPECT_FALSE (second.becomePrimary());

    // The path has a blank, so the joined line carries quotes, and they are still there when the
    // line is received. The accented letters show that UTF-8 survives the trip.
    const auto line = SingleInstanceChannel::joinCommandLine ({ juce::String::fromUTF8 ("/music/Beethoven \xc3\xa9t\xc3\xa9.qnt") });
    EXPECT_EQ (second.handOver (line, 2000), SingleInstanceChannel::HandOver::delivered);
    EXPECT_EQ (second.handOver ("/music/list.qntl", 2000), SingleInstanceChannel::HandOver::delivered);

    pumpUntil (received, 2);
    ASSERT_EQ (received.size(), 2);
    EXPECT_EQ (received[0], juce::String::fromUTF8 ("\"/music/Beethoven \xc3\xa9t\xc3\xa9.qnt\""));
    EXPECT_EQ (received[1], "/music/list.qntl");
}

TEST (SingleInstanceChannel, AStaleSocketFromACrashedInstanceDoesNotStopTheNextStart)
{
    TempFolder temp;
    {
        // Going out of scope gives the lock up again, as the end of a process would.
        SingleInstanceChannel crashed (temp.folder);
        ASSERT_TRUE (crashed.becomePrimary());
    }

    // What a crash leaves behind: a socket file that nobody listens on.
    ASSERT_TRUE (temp.folder.isDirectory());
    const auto socketPath = temp.folder.getChildFile ("quintara.socket").getFullPathName().toStdString();
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
    ::unlink (socketPath.c_str());
    // bind creates the socket file and fails if the path exists, hence the unlink before it.
    // Closing the descriptor leaves the file in place, so only a dead name remains.
    ASSERT_EQ (::bind (fd, (const sockaddr*) &address, sizeof (address)), 0);
    ::close (fd);
    ASSERT_TRUE (juce::File (socketPath).exists());

    SingleInstanceChannel next (temp.folder);
    // The lock decides who is primary, not the socket file; the dead file must not keep this
    // channel from starting or from listening at the same path.
    ASSERT_TRUE (next.becomePrimary());

    juce::StringArray received;
    next.startListening();
    next.setReceiver ([&] (const juce::String& line) { received.add (line); });
    SingleInstanceChannel later (temp.folder);
    EXPECT_FALSE (later.becomePrimary());
    EXPECT_EQ (later.handOver ("/x/y.qnt", 2000), SingleInstanceChannel::HandOver::delivered);
    pumpUntil (received, 1);
    EXPECT_EQ (received, juce::StringArray ("/x/y.qnt"));
}

TEST (SingleInstanceChannel, CommandLinesWaitUntilTheApplicationTakesThem)
{
    TempFolder temp;
    SingleInstanceChannel first (temp.folder);
    ASSERT_TRUE (first.becomePrimary());
    first.startListening();

    // The player is still starting (or shows its language chooser): acknowledged at once.
    SingleInstanceChannel second (temp.folder);
    EXPECT_EQ (second.handOver ("/a/First.qnt", 2000), SingleInstanceChannel::HandOver::delivered);
    EXPECT_EQ (second.handOver ("/a/Second.qnt", 2000), SingleInstanceChannel::HandOver::delivered);

    juce::StringArray received;
    // Setting the receiver releases the two lines that were waiting. They have to come out before
    // the third and in the order they were sent.
    first.setReceiver ([&] (const juce::String& line) { received.add (line); });
    EXPECT_EQ (second.handOver ("/a/Third.qnt", 2000), SingleInstanceChannel::HandOver::delivered);
    pumpUntil (received, 3);
    EXPECT_EQ (received, juce::StringArray ({ "/a/First.qnt", "/a/Second.qnt", "/a/Third.qnt" }));
}

TEST (SingleInstanceChannel, OverLongCommandLinesAreRefusedAndSaidSo)
{
    ListeningChannel listening;
    auto& [temp, first, received] = listening;

    SingleInstanceChannel second (temp.folder);
    // One slash, maxMessageBytes - 5 letters and the four characters of ".qnt" make exactly
    // maxMessageBytes. This length is still delivered, and one more "x" is too long.
    const auto longest = "/" + juce::String::repeatedString ("a", SingleInstanceChannel::maxMessageBytes - 5) + ".qnt";
    EXPECT_EQ (second.handOver (longest, 2000), SingleInstanceChannel::HandOver::delivered);
    EXPECT_EQ (second.handOver (longest + "x", 2000), SingleInstanceChannel::HandOver::tooLong);
    EXPECT_TRUE (SingleInstanceChannel::describe (SingleInstanceChannel::HandOver::tooLong, 2000).contains ("65536"));

    // A sender that does not check is refused by the listener with its own receipt.
    const std::string flood ((size_t) SingleInstanceChannel::maxMessageBytes + 10, 'x');
    EXPECT_EQ (sendUnchecked (first, flood), SingleInstanceChannel::refusedTooLong);

    // Only one line is expected. Asking for two keeps the loop running for its full time, so a
    // refused line that got through after all would show up.
    pumpUntil (received, 2);
    EXPECT_EQ (received, juce::StringArray (longest));
}

TEST (SingleInstanceChannel, CommandLinesThatAreNotUtf8AreRefusedBeforeTheyBecomeText)
{
    ListeningChannel listening;
    auto& [temp, first, received] = listening;

    // The line with the zero byte needs its length given, 7 + 1 + 1 + 1 + 4 = 14, because a plain
    // literal would end at that byte and pass as valid text.
    const struct
    {
        std::string bytes;
        char receipt;
    } cases[] = {
        { "/music/\xf0\x80\x81\x81.qnt", SingleInstanceChannel::refusedNotText }, // overlong "A"
        { "/music/\xed\xa0\x80.qnt", SingleInstanceChannel::refusedNotText },     // a surrogate
        { std::string ("/music/a\0b.qnt", 14), SingleInstanceChannel::refusedNotText },
        { "/music/\xff.qnt", SingleInstanceChannel::refusedNotText },
        { "/music/\xc3\xa9t\xc3\xa9.qnt", SingleInstanceChannel::accepted },
    };
    for (const auto& c : cases)
    {
        // The bytes are traced in hex, since most of these cases cannot be printed as text.
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()).toStdString());
        EXPECT_EQ (sendUnchecked (first, c.bytes), c.receipt);
    }

    // The valid line is sent last and lines arrive in order, so a refused one that slipped through
    // would stand before it.
    pumpUntil (received, 1);
    EXPECT_EQ (received, juce::StringArray (juce::String::fromUTF8 ("/music/\xc3\xa9t\xc3\xa9.qnt")));
}

TEST (SingleInstanceChannel, AListenerThatNeverAnswersCannotHangASecondLaunch)
{
    TempFolder temp;
    ASSERT_TRUE (temp.folder.createDirectory());
    ::chmod (temp.folder.getFullPathName().toRawUTF8(), 0700);

    // A player that holds the lock and has a socket but never accepts or answers.
    const auto lockPath = temp.folder.getChildFile ("quintara.lock").getFullPathName().toStdString();
    // A flock lock belongs to the open file and not to the process, so a channel that opens the
    // same file within this test still finds it taken.
    const int lockFd = ::open (lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ (::flock (lockFd, LOCK_EX | LOCK_NB), 0);
    const auto socketPath = temp.folder.getChildFile ("quintara.socket").getFullPathName().toStdString();
    const int silent = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (silent, (const sockaddr*) &address, sizeof (address)), 0);
    // With a backlog the kernel completes connections that nobody accepts. The sender can
    // therefore connect and send, and then waits for a receipt that never comes.
    ASSERT_EQ (::listen (silent, 8), 0);

    struct Case
    {
        const char* name;
        std::function<void()> before;
    };
    // The order matters: the second case closes the silent socket and deletes its file, which the
    // first case still needs.
    const Case cases[] = {
        { "listening, never answering", [] {} },
        { "lock held, socket gone (shutting down)", [&] { ::close (silent); ::unlink (socketPath.c_str()); } },
    };

    for (const auto& c : cases)
    {
        c.before();
        SingleInstanceChannel second (temp.folder);
        EXPECT_FALSE (second.becomePrimary()) << c.name;

        // Run apart, so that a hang fails the test instead of stopping it.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto outcome = std::async (std::launch::async, [&] { return second.handOver ("/a/Piece.qnt", 300); });
        // The 30 seconds only catch a hang. How close the call came to its 300 ms deadline is
        // printed below, not checked.
        ASSERT_EQ (outcome.wait_for (std::chrono::seconds (30)), std::future_status::ready) << c.name;
        EXPECT_EQ (outcome.get(), SingleInstanceChannel::HandOver::noAnswer) << c.name;
        std::cout << c.name << ": gave up after " << juce::Time::getMillisecondCounterHiRes() - start
                  << " ms (deadline 300 ms)" << std::endl;
    }

    // Once the old player has gone, the launch becomes the player itself.
    ::close (lockFd);
    SingleInstanceChannel next (temp.folder);
    // handOver tries for the lock itself, so a launch that finds the old player gone takes over
    // without calling becomePrimary first.
    EXPECT_EQ (next.handOver ("/a/Piece.qnt", 300), SingleInstanceChannel::HandOver::becamePrimary);
}

TEST (SingleInstanceChannel, StoppingRemovesTheSocketAndKeepsTheLock)
{
    TempFolder temp;
    SingleInstanceChannel first (temp.folder);
    ASSERT_TRUE (first.becomePrimary());
    first.startListening();
    EXPECT_TRUE (first.getSocketFile().exists());

    first.stopListening();
    EXPECT_FALSE (first.getSocketFile().exists());

    SingleInstanceChannel second (temp.folder);
    // The lock outlives the socket, so a launch during shutdown cannot start a second player
    // beside the first. It finds no socket and reports noAnswer at its deadline.
    EXPECT_FALSE (second.becomePrimary());
    EXPECT_EQ (second.handOver ("/a/Piece.qnt", 200), SingleInstanceChannel::HandOver::noAnswer);
}

TEST (SingleInstanceChannel, TheMeetingFolderIsPrivate)
{
    TempFolder temp;
    SingleInstanceChannel channel (temp.folder);
    ASSERT_TRUE (channel.becomePrimary());

    struct stat info {};
    ASSERT_EQ (::stat (temp.folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group and others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (SingleInstanceChannel, JoinedCommandLinesQuoteArgumentsWithBlanks)
{
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({}), "");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "/a/b.qnt" }), "/a/b.qnt");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "/a b/c.qnt" }), "\"/a b/c.qnt\"");
    // An argument that already has its quotes is passed on as it is, not quoted twice.
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "\"/a b/c.qnt\"" }), "\"/a b/c.qnt\"");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "-x", "/a/b.qnt" }), "-x /a/b.qnt");
}
