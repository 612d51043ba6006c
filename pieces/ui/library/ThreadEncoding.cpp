/*
 * Runs a prepared import on a worker thread and reports its outcome once the worker has ended. The
 * caller first sets the request, then launches the thread; run fills the result and threadComplete
 * reads it. Request and result are plain members without a lock, so they must not be replaced
 * while the worker runs.
 */
#include "pieces/ui/library/ThreadEncoding.h"

#include "pieces/ui/library/UserDialogs.h"

// The final -1 makes a cancel wait without a time limit instead of forcing the thread to end.
ThreadEncoding::ThreadEncoding() : juce::ThreadWithProgressWindow ("encoding...", true, true, -1)
{
}

ThreadEncoding::~ThreadEncoding()
{
    // The worker polls for cancellation between chunks and always ends by itself.
    stopThread (-1);
}

void ThreadEncoding::setStereoSource (StereoImport::Request prepared)
{
    // Clearing the old result keeps getPieceFolder from returning the previous import's folder
    // while a new one is pending.
    result = {};
    request = std::move (prepared);
}

void ThreadEncoding::run()
{
    setStatusMessage ("Getting ready...");
    // The three callbacks are the builder's link to this window: stop request, progress and status
    // text.
    result = StereoImport::build (request, { [this] { return threadShouldExit(); },
                                             [this] (double p) { setProgress (p); },
                                             [this] (const juce::String& s) { setStatusMessage (s); } });
}

void ThreadEncoding::threadComplete (bool userPressedCancel)
{
    // Cancellation is tested before failure, so a cancelled import is never reported as a failed
    // one.
    if (userPressedCancel || result.cancelled)
    {
        UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, "Progress window", "You pressed cancel!");
        return;
    }
    if (! result.succeeded())
    {
        UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, "Progress window",
                                 "The import failed: " + result.error);
        return;
    }

    UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, "Progress window", "Encoding finished ok!");
    sendChangeMessage();
}
