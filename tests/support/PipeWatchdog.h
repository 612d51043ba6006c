#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/** A named pipe for tests of code that must never open one. Code that opens it to read
    would wait for a writer for ever; after patienceMs the watchdog opens it to write and
    closes it again, so that such a reader sees an empty file and the test ends (and fails
    on hadToRelease) instead of hanging. */
class PipeWatchdog
{
public:
    PipeWatchdog (const juce::File& pipeFile, int patienceMs = 20000) : pipe (pipeFile)
    {
        made = ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0;
        watcher = std::thread ([this, patienceMs] {
            if (finished.wait (patienceMs))
                return;
            released = true;
            // Keeps opening it until a reader is there (a reader blocks in open until then).
            while (! finished.wait (20))
            {
                const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close (fd);
            }
        });
    }

    ~PipeWatchdog()
    {
        finished.signal();
        watcher.join();
    }

    /** Whether the pipe was made (the test cannot run otherwise). */
    bool isReady() const noexcept { return made; }

    /** True when a reader was still waiting after the patience ran out. */
    bool hadToRelease() const noexcept { return released; }

    /** Stops watching (call once the code under test has returned). */
    void stop() { finished.signal(); }

private:
    const juce::File pipe;
    bool made = false;
    std::atomic<bool> released { false };
    juce::WaitableEvent finished { true };
    std::thread watcher;
};
