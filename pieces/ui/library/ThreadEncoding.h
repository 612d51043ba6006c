#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "pieces/StereoImport.h"

/** Imports a stereo recording as a new user piece behind a progress window ("encoding...",
    with a Cancel button). The request is prepared on the message thread (setStereoSource);
    the worker only copies and writes files, and is never killed: Cancel asks it to stop
    and the window waits until it has removed what it made. When the piece is complete the change
    message (asynchronous) tells the listener, which opens it; a failed or cancelled
    import says so and sends nothing. */
class ThreadEncoding : public juce::ThreadWithProgressWindow,
                       public juce::ChangeBroadcaster
{
public:
    ThreadEncoding();
    ~ThreadEncoding() override;

    /** Takes an import that StereoImport::prepare accepted, for the next launch. */
    void setStereoSource (StereoImport::Request prepared);

    /** The folder built by the last import that finished, and the composer used. */
    juce::File getPieceFolder() const { return result.pieceFolder; }
    juce::String getComposer() const { return request.composer; }

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;

    StereoImport::Request request;
    StereoImport::Result result;
};
