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

    Packages handed in while one is being installed wait their turn, in the order they came
    (at most maxWaiting of them; the same path twice waits once), and each is installed
    once the one before it has been told and its routine has stopped.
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

    /** Starts installing the package (".qnt" file or piece folder) behind the window, or,
        while an installation runs or others wait, queues it after them. */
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
    /** How many packages may wait: each is one launch's request, and a flood of requests
        from another process must not grow without end. */
    static constexpr int maxWaiting = 64;
    /** How often a waiting package looks whether the installer is free, in milliseconds. */
    static constexpr int nextPackagePollMs = 50;

private:
    struct Job;

    /** Starts the next waiting package once nothing is installing. */
    struct NextPackage : juce::Timer
    {
        explicit NextPackage (QNTInstaller& o) : owner (o) {}
        void timerCallback() override;
        QNTInstaller& owner;
    };

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    /** Joins a finished routine's thread; false while one still runs. */
    bool settlePreviousJob();
    /** The routine and the window for path; false when the routine could not start. */
    bool launch (const juce::String& path);
    /** Queues path behind the running installation; false when it was dropped. */
    bool addWaiting (const juce::String& path);

    static QNTInstaller* instance;

    const Routine routine;
    ReplaceQuestion replaceQuestion;
    juce::String packagePath;
    std::shared_ptr<Job> job;
    std::thread jobThread;
    PackageInstaller::Result lastResult;
    std::atomic<bool> succeeded { false };
    /** From the window's launch until its result has been told. */
    bool windowOpen = false;
    juce::StringArray waiting;
    NextPackage nextPackage { *this };

    JUCE_DECLARE_NON_COPYABLE (QNTInstaller)
};
