#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** Keeps Quintara to one process per user and hands a second launch's command line
    to the running instance.

    The first process takes an exclusive lock on "quintara.lock" and listens on the
    Unix-domain socket "quintara.socket", both in a private folder (the user's runtime
    folder, or a 0700 folder of the user's under /tmp). A later process finds the lock
    taken, writes its command line to the socket, waits for the one-byte receipt and
    exits. The kernel drops the lock of a process that dies, so a socket file left by a
    crash is simply replaced by the next primary.

    becomePrimary and sendToPrimary may be called before JUCE is initialised; the
    listener delivers command lines on the message thread.
*/
class SingleInstanceChannel
{
public:
    /** folder: where the lock and socket live; it is created with mode 0700. */
    explicit SingleInstanceChannel (const juce::File& folder);
    ~SingleInstanceChannel();

    /** The process-wide channel in the user's runtime folder ($XDG_RUNTIME_DIR, else
        /tmp/quintara-UID). */
    static SingleInstanceChannel& getInstance();

    /** True when this process now holds the lock (it is, or already was, the primary). */
    bool becomePrimary();

    /** Sends a command line to the primary; true once the primary confirmed receipt.
        Retries until timeoutMs while the primary is still starting. */
    bool sendToPrimary (const juce::String& commandLine, int timeoutMs) const;

    /** Primary only: starts the listener thread. Each received command line is passed
        to onCommandLine on the message thread. */
    void startListening (std::function<void (const juce::String&)> onCommandLine);
    void stopListening();

    /** The arguments joined as JUCE joins its own command line: blanks between them,
        an argument holding a blank put in double quotes. */
    static juce::String joinCommandLine (const juce::StringArray& args);

    juce::File getSocketFile() const { return folder.getChildFile ("quintara.socket"); }

    /** The largest command line accepted, in bytes. */
    static constexpr int maxMessageBytes = 64 * 1024;

private:
    class Listener;

    juce::File folder;
    int lockFd = -1;
    int listenFd = -1;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceChannel)
};
