#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "pieces/PackageInstaller.h"

#include <memory>
#include <thread>

/** Installs a package from a file (the command line, a second launch, the file manager)
    behind a small progress window: the routine (PackageInstaller) runs on a worker, and
    the result is told on the message thread, where a piece that was installed is opened.

    The routine polls for cancellation between steps, before every entry and inside every
    entry; it is never killed, so a cancelled installation cannot stop half-way through a
    move. The window's own thread only watches the routine: after Cancel it waits at most
    cancelWaitMs for the routine to stop, then lets the window close, and a routine that
    has not stopped by then (stuck in the file system) finishes on its own and rolls back;
    no other installation starts until it has, and the installer's destructor (at quit)
    waits for it, as it uses the library's singletons. Replacing an installed piece is asked first
    with a Yes/No dialog, and a piece that is open is closed on the message thread before
    its folder is replaced. Message thread, but for the worker itself.
*/
class QNTInstaller : public juce::ThreadWithProgressWindow
{
public:
    using Routine = std::function<PackageInstaller::Result (const juce::File&, const PackageInstaller::Options&)>;
    /** Asks whether to replace the installed piece, on the message thread; the answer
        (true: replace) may come later, on the message thread. */
    using ReplaceQuestion = std::function<void (const PieceId&, std::function<void (bool)>)>;

    /** Without a routine, PackageInstaller::install. */
    explicit QNTInstaller (Routine routine = {});
    ~QNTInstaller() override;

    static QNTInstaller* getInstance();
    static void deleteInstance();

    /** Starts installing the package (".qnt" file or piece folder) behind the window. */
    void installPackage (const juce::String& path);

    /** The first half of installPackage: starts the routine on its own thread, without the
        window (tests watch it with startThread). False when an installation is running. */
    bool startRoutine (const juce::String& path);

    bool hasSucceeded() const noexcept { return succeeded; }
    /** True while a routine runs, including one that was cancelled and has not stopped yet. */
    bool isInstalling() const;

    /** Replaces the Yes/No dialog (tests); an empty question restores it. */
    void setReplaceQuestion (ReplaceQuestion question);

    /** Closes the piece when it is the open one, on the message thread, before its folder
        is replaced; from another thread it waits for that (up to 5 s). */
    static void closeBeforeReplacing (const PieceId& piece);

    static constexpr const char* windowTitle = "importing QNT, this operation can take several minutes";
    static constexpr const char* successTitle = "Your file has been succesfully copied to your Library.";
    /** How long the window waits for a cancelled routine, in milliseconds. */
    static constexpr int cancelWaitMs = 3000;

private:
    struct Job;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    /** Joins a finished routine's thread; false while one still runs. */
    bool settlePreviousJob();

    static QNTInstaller* instance;

    const Routine routine;
    ReplaceQuestion replaceQuestion;
    juce::String packagePath;
    std::shared_ptr<Job> job;
    std::thread jobThread;
    PackageInstaller::Result lastResult;
    std::atomic<bool> succeeded { false };

    JUCE_DECLARE_NON_COPYABLE (QNTInstaller)
};
