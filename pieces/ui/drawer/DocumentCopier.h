#pragma once

#include <juce_events/juce_events.h>

#include "core/DocumentCheck.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>

/** Copies the documents dropped on the drawer into a piece's folder on a worker thread of
    its own, one after another in the order given, so that the window never waits for a
    large file. Each file is checked (DocumentCheck) and copied in chunks under a hidden
    name that it loses only when the copy is whole (PieceDocuments::copyIntoFolder).

    A cancel stops the copy under way between two chunks, removes what it wrote and
    forgets the files still waiting; it returns once the worker has let go of the folder
    (or after cancelWaitMilliseconds when a read hangs: the worker then removes its file
    as soon as the read returns). The worker is never killed: deleting the copier cancels
    and waits until the worker has ended.

    The outcome of every file taken up goes to the callback on the message thread, never
    after the copier is gone. Public functions: message thread. */
class DocumentCopier : private juce::Thread
{
public:
    struct Outcome
    {
        juce::File source, pieceFolder;
        /** The whole copy; invalid when none was made. */
        juce::File copy;
        DocumentCheck::Problem refusal = DocumentCheck::Problem::none;
        /** A cancel came before the file was placed. */
        bool cancelled = false;
    };

    explicit DocumentCopier (std::function<void (const Outcome&)> whenDone);
    ~DocumentCopier() override;

    /** Queues the file for folder, an existing folder of the piece in pieceFolder; returns
        at once. */
    void add (const juce::File& file, const juce::File& pieceFolder, const juce::File& folder);
    void cancelAll();

    /** True while a copy is queued or under way; its outcome is posted before this turns
        false. */
    bool isBusy() const;
    /** The piece the copies under way go to; invalid when idle. */
    juce::File getPieceFolder() const;

    /** What the progress bar shows: the file under way, its part copied (0..1), and its
        place among the files of this run of copies (1-based). */
    struct Status
    {
        juce::String fileName;
        double fraction = 0.0;
        int index = 0, count = 0;
    };
    Status getStatus() const;

    static constexpr int cancelWaitMilliseconds = 5000;

private:
    struct Job
    {
        juce::File source, pieceFolder, folder;
        int generation = 0;
    };

    void run() override;
    Outcome copy (const Job& job);

    /** Held on the message thread only; the worker's posts reach it through receiver,
        which is never changed after construction. */
    std::shared_ptr<std::function<void (const Outcome&)>> done;
    const std::weak_ptr<std::function<void (const Outcome&)>> receiver;

    mutable std::mutex lock;
    std::deque<Job> queue;
    Job current;
    bool working = false;
    /** True while the worker works on a file (under lock); fileDone tells when it stops,
        so that a cancel can wait for it. */
    bool copyingFile = false;
    std::condition_variable fileDone;
    int jobsTaken = 0, jobsAdded = 0;

    juce::WaitableEvent wake;
    /** Every cancel moves it on; a job of an earlier generation stops. */
    std::atomic<int> generation { 0 };
    std::atomic<juce::int64> copiedBytes { 0 }, totalBytes { 0 };

    JUCE_DECLARE_NON_COPYABLE (DocumentCopier)
};
