/*
 * Runs a queue of file copies on one worker thread and reports each outcome on the message thread.
 * add() queues a job and wakes the worker; run() takes jobs one by one, and copy() checks and
 * copies each. The mutex guards the queue, the current job and the counters, while the byte counts
 * and the generation are atomic so that a running copy can use them without locking. A cancel
 * raises the generation, which makes every job queued earlier stop.
 */
#include "pieces/ui/drawer/DocumentCopier.h"

#include "pieces/PieceDocuments.h"

#include <chrono>

DocumentCopier::DocumentCopier (std::function<void (const Outcome&)> whenDone)
    : juce::Thread ("document copy"), done (std::make_shared<std::function<void (const Outcome&)>> (std::move (whenDone))),
      receiver (done)
{
}

DocumentCopier::~DocumentCopier()
{
    // Dropped first, so that outcomes already posted find no callback when the message thread
    // reaches them.
    done.reset();
    signalThreadShouldExit();
    cancelAll();
    wake.signal();
    // The worker stops between two chunks and removes what it wrote; it is never killed.
    waitForThreadToExit (-1);
}

void DocumentCopier::add (const juce::File& file, const juce::File& pieceFolder, const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A new run of copies starts its numbering afresh; a file added during a run only raises
        // the count, from 2/3 to 2/4 for example.
        if (! working && queue.empty())
            jobsTaken = jobsAdded = 0;
        queue.push_back ({ file, pieceFolder, folder, generation.load() });
        ++jobsAdded;
    }
    if (! isThreadRunning())
        startThread();
    wake.signal();
}

void DocumentCopier::cancelAll()
{
    std::unique_lock<std::mutex> guard (lock);
    queue.clear();
    // Forgotten files leave the count: with 2 taken of 5 added, both become 2.
    jobsAdded = jobsTaken;
    // Raised under the lock, so a job is either in the queue just cleared or carries the new
    // number.
    ++generation;
    // The file under way is given up at the next chunk and removed before the worker lets go.
    fileDone.wait_for (guard, std::chrono::milliseconds (cancelWaitMilliseconds), [this] { return ! copyingFile; });
}

bool DocumentCopier::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return working || ! queue.empty();
}

juce::File DocumentCopier::getPieceFolder() const
{
    const std::lock_guard<std::mutex> guard (lock);
    if (working)
        return current.pieceFolder;
    return queue.empty() ? juce::File() : queue.front().pieceFolder;
}

DocumentCopier::Status DocumentCopier::getStatus() const
{
    Status status;
    const std::lock_guard<std::mutex> guard (lock);
    if (! working)
        return status;
    status.fileName = current.source.getFileName();
    const auto total = totalBytes.load();
    // The total is 0 until the copy first reports, and must not be divided by.
    status.fraction = total > 0 ? juce::jlimit (0.0, 1.0, (double) copiedBytes.load() / (double) total) : 0.0;
    status.index = jobsTaken;
    status.count = jobsAdded;
    return status;
}

void DocumentCopier::run()
{
    while (! threadShouldExit())
    {
        bool taken = false;
        Job job;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Stays true from one job to the next and turns false only on a pass that finds the
            // queue empty.
            working = ! queue.empty();
            if (working)
            {
                job = current = queue.front();
                queue.pop_front();
                ++jobsTaken;
                copiedBytes = totalBytes = 0;
                taken = copyingFile = true;
            }
        }
        if (! taken)
        {
            // A signal given before this wait begins is kept by the event, so a file added just
            // now is not missed.
            wake.wait (-1);
            continue;
        }

        const auto outcome = copy (job);
        {
            const std::lock_guard<std::mutex> guard (lock);
            copyingFile = false;
        }
        fileDone.notify_all();

        // Posted before the copier says it is idle, so whoever waits for it finds the
        // outcome in the message queue.
        juce::MessageManager::callAsync ([to = receiver, outcome] {
            // The locked pointer keeps the callback alive during the call, even if the call
            // deletes the copier.
            if (auto callback = to.lock())
                (*callback) (outcome);
        });
    }

    const std::lock_guard<std::mutex> guard (lock);
    working = false;
}

DocumentCopier::Outcome DocumentCopier::copy (const Job& job)
{
    Outcome outcome;
    outcome.source = job.source;
    outcome.pieceFolder = job.pieceFolder;
    auto stopped = [this, &job] { return threadShouldExit() || job.generation != generation.load(); };

    if (! stopped())
    {
        outcome.refusal = DocumentCheck::checkBeforeCopy (job.source);
        if (outcome.refusal == DocumentCheck::Problem::none && ! stopped())
            outcome.copy = PieceDocuments::copyIntoFolder (job.source, job.folder,
                                                           { stopped, [this] (juce::int64 copied, juce::int64 total) {
                                                                copiedBytes = copied;
                                                                totalBytes = total;
                                                            } });
    }
    // A copy that was completed before the cancel was noticed counts as made, not as cancelled.
    outcome.cancelled = outcome.copy == juce::File() && stopped();
    return outcome;
}
