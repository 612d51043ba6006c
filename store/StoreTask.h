#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** One exchange with the store run on a worker thread of its own, so that the window
    that asked for it stays responsive: the message thread starts it, polls isDone (from
    a timer) and reads the result the work left in its caller's fields once it is done;
    cancel asks the work's shouldStop to say so. Destroying the task cancels it and waits
    for the worker, which ends soon after its requests see the stop.
*/
class StoreTask : private juce::Thread
{
public:
    /** The work, run once on the worker; it polls shouldStop. */
    using Work = std::function<void (const std::function<bool()>& shouldStop)>;

    /** Starts the work at once. */
    StoreTask (const juce::String& threadName, Work work);
    ~StoreTask() override;

    /** True once the work has returned; what it wrote is then visible to the caller. */
    bool isDone() const noexcept { return done.load (std::memory_order_acquire); }

    void cancel();
    bool wasCancelled() const noexcept { return cancelled.load(); }

private:
    void run() override;

    Work work;
    std::atomic<bool> done { false }, cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (StoreTask)
};
