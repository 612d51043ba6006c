#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Keeps Quintara to one process per user and hands a second launch's command line to
    the running player. On Linux this is the only single-instance rule: JUCE's own lock is
    a file in /var/tmp shared by every user, so the application turns it off
    (moreThanOneInstanceAllowed) and lets this channel decide.

    The first process takes an exclusive lock on "quintara.lock" and listens on the
    Unix-domain socket "quintara.socket", both in a private folder (the user's runtime
    folder, or a 0700 folder of the user's under /tmp). It listens from the moment it
    holds the lock, before JUCE starts: a command line that arrives while the player is
    still starting (or shows its language chooser) is acknowledged at once and waits in
    the channel until the application sets its receiver. At shutdown the socket is closed
    and removed; the lock goes with the process.

    A later process finds the lock taken and hands its command line over: connecting,
    sending and waiting for the one-byte receipt are all bounded by one deadline. While
    nobody listens (the player is starting or ending) it tries again to take the lock,
    and runs as the player itself once the old one is gone. A command line longer than
    maxMessageBytes is refused, by the sender before it sends and by the listener if one
    arrives, and the refusal is reported, never dropped.

    becomePrimary, handOver and startListening may be called before JUCE is initialised;
    setReceiver and the receiver run on the message thread.
*/
class SingleInstanceChannel
{
public:
    enum class HandOver
    {
        delivered,      // the running player acknowledged the command line
        becamePrimary,  // nobody was running any more: this process now holds the lock
        tooLong,        // longer than maxMessageBytes
        noAnswer,       // nothing acknowledged before the deadline
        failed          // the meeting folder or a socket could not be used
    };

    /** folder: where the lock and socket live; it is created with mode 0700. */
    explicit SingleInstanceChannel (const juce::File& folder);
    ~SingleInstanceChannel();

    /** The process-wide channel in the user's runtime folder ($XDG_RUNTIME_DIR, else
        /tmp/quintara-UID). */
    static SingleInstanceChannel& getInstance();

    /** True when this process now holds the lock (it is, or already was, the primary). */
    bool becomePrimary();

    /** A second launch: hands the command line to the primary within timeoutMs. */
    HandOver handOver (const juce::String& commandLine, int timeoutMs);

    /** What a second launch tells the user when the hand-over did not happen. */
    static juce::String describe (HandOver outcome, int timeoutMs);

    /** Primary only: accepts command lines from now on. They wait until setReceiver. */
    void startListening();

    /** Message thread: passes every waiting and every later command line to the receiver,
        each in a message of its own. */
    void setReceiver (std::function<void (const juce::String&)> receiver);

    /** Stops accepting and removes the socket file; the lock is kept. */
    void stopListening();

    /** The arguments joined as JUCE joins its own command line: blanks between them,
        an argument holding a blank put in double quotes. */
    static juce::String joinCommandLine (const juce::StringArray& args);

    juce::File getSocketFile() const { return folder.getChildFile ("quintara.socket"); }

    /** The largest command line accepted, in bytes of UTF-8. */
    static constexpr int maxMessageBytes = 64 * 1024;
    /** How long a second launch tries before it gives up. */
    static constexpr int handOverTimeoutMs = 5000;

    /** The receipt the listener sends back. */
    enum Receipt : char
    {
        accepted = 1,
        refusedTooLong = 2,
        refusedNotText = 3
    };

private:
    class Listener;
    struct Inbox;

    juce::File folder;
    int lockFd = -1;
    int listenFd = -1;
    std::shared_ptr<Inbox> inbox;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceChannel)
};
