#include <gtest/gtest.h>

#include "app/SingleInstanceChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("channel");
    ~TempFolder() { folder.deleteRecursively(); }
};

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
    first.startListening ([&] (const juce::String& line) { received.add (line); });

    SingleInstanceChannel second (temp.folder);
    EXPECT_FALSE (second.becomePrimary());

    const auto line = SingleInstanceChannel::joinCommandLine ({ juce::String::fromUTF8 ("/music/Beethoven \xc3\xa9t\xc3\xa9.qnt") });
    EXPECT_TRUE (second.sendToPrimary (line, 2000));
    EXPECT_TRUE (second.sendToPrimary ("/music/list.qntl", 2000));

    pumpUntil (received, 2);
    ASSERT_EQ (received.size(), 2);
    EXPECT_EQ (received[0], juce::String::fromUTF8 ("\"/music/Beethoven \xc3\xa9t\xc3\xa9.qnt\""));
    EXPECT_EQ (received[1], "/music/list.qntl");
}

TEST (SingleInstanceChannel, AStaleSocketFromACrashedInstanceDoesNotStopTheNextStart)
{
    TempFolder temp;
    {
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
    ASSERT_EQ (::bind (fd, (const sockaddr*) &address, sizeof (address)), 0);
    ::close (fd);
    ASSERT_TRUE (juce::File (socketPath).exists());

    SingleInstanceChannel next (temp.folder);
    ASSERT_TRUE (next.becomePrimary());

    juce::StringArray received;
    next.startListening ([&] (const juce::String& line) { received.add (line); });
    SingleInstanceChannel later (temp.folder);
    EXPECT_FALSE (later.becomePrimary());
    EXPECT_TRUE (later.sendToPrimary ("/x/y.qnt", 2000));
    pumpUntil (received, 1);
    EXPECT_EQ (received, juce::StringArray ("/x/y.qnt"));
}

TEST (SingleInstanceChannel, SendingWithoutAPrimaryFailsWithinItsTimeout)
{
    TempFolder temp;
    temp.folder.createDirectory();
    SingleInstanceChannel lonely (temp.folder);

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (lonely.sendToPrimary ("/x/y.qnt", 300));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
}

TEST (SingleInstanceChannel, TheMeetingFolderIsPrivate)
{
    TempFolder temp;
    SingleInstanceChannel channel (temp.folder);
    ASSERT_TRUE (channel.becomePrimary());

    struct stat info {};
    ASSERT_EQ (::stat (temp.folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (SingleInstanceChannel, JoinedCommandLinesQuoteArgumentsWithBlanks)
{
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({}), "");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "/a/b.qnt" }), "/a/b.qnt");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "/a b/c.qnt" }), "\"/a b/c.qnt\"");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "\"/a b/c.qnt\"" }), "\"/a b/c.qnt\"");
    EXPECT_EQ (SingleInstanceChannel::joinCommandLine ({ "-x", "/a/b.qnt" }), "-x /a/b.qnt");
}
