#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "pieces/PackageInstaller.h"

/** Installs a package behind a small progress window: the routine (PackageInstaller) runs
    on this worker thread, and the result is told on the message thread, where a piece
    that was installed is opened.

    The worker polls for cancellation between steps and while it unpacks; it is never
    killed (the window waits for it), so a cancelled installation cannot stop half-way
    through a move or a copy. A piece that is open is closed on the message thread before
    its folder is replaced. Message thread, but for the worker itself.
*/
class QNTInstaller : public juce::ThreadWithProgressWindow
{
public:
    QNTInstaller();
    ~QNTInstaller() override;

    static QNTInstaller* getInstance();
    static void deleteInstance();

    /** Starts installing the package (".qnt" file or piece folder) behind the window. */
    void installPackage (const juce::String& path);

    /** The routine on the calling thread, without a window (the piece downloader). */
    bool install (const juce::String& path);

    bool hasSucceeded() const noexcept { return succeeded; }

    /** Closes the piece when it is the open one, on the message thread, before its folder
        is replaced; from another thread it waits for that (up to 5 s). */
    static void closeBeforeReplacing (const PieceId& piece);

    static constexpr const char* windowTitle = "importing QNT, this operation can take several minutes";
    static constexpr const char* successTitle = "Your file has been succesfully copied to your Library.";

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;

    static QNTInstaller* instance;

    juce::String packagePath;
    PackageInstaller::Result lastResult;
    std::atomic<bool> succeeded { false };

    JUCE_DECLARE_NON_COPYABLE (QNTInstaller)
};
