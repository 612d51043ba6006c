/*
 * Runs the given work once on its own thread; destruction cancels it, then waits without a time
 * limit until it returns.
 */
#include "store/StoreTask.h"

StoreTask::StoreTask (const juce::String& threadName, Work workToRun) : juce::Thread (threadName), work (std::move (workToRun))
{
    startThread();
}

StoreTask::~StoreTask()
{
    cancel();
    waitForThreadToExit (-1);
}

void StoreTask::cancel()
{
    cancelled = true;
    signalThreadShouldExit();
}

void StoreTask::run()
{
    work ([this] { return threadShouldExit(); });
    done.store (true, std::memory_order_release);
}
