#include "pieces/ui/QNTInstaller.h"

#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/library/UserDialogs.h"

#include <algorithm>
#include <iostream>

/** One installation's routine and what it shares with the window: it owns everything the
    routine touches, so a routine that outlives the window (or the installer) stays valid. */
struct QNTInstaller::Job
{
    juce::File package;
    std::atomic<bool> stop { false };
    juce::WaitableEvent done { true };

    juce::CriticalSection lock;
    juce::String status;
    PackageInstaller::Result result;

    juce::String getStatus()
    {
        const juce::ScopedLock sl (lock);
        return status;
    }
};

namespace
{
void askToReplace (const PieceId& piece, std::function<void (bool)> answer)
{
    auto* window = new juce::AlertWindow (PackageInstaller::replaceQuestion,
                                          LibraryPaths::displayName (piece)
                                              + "\nIts bookmarks and your own documents are kept.",
                                          juce::MessageBoxIconType::WarningIcon);
    window->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("No", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }), true);
}

/** Asks on the message thread and waits for the answer on the routine's thread; a stop
    while it waits keeps the installed piece. */
bool askFromRoutine (const QNTInstaller::ReplaceQuestion& question, const PieceId& piece, const std::atomic<bool>& stop)
{
    struct Answer
    {
        juce::WaitableEvent given;
        std::atomic<bool> replace { false };
    };
    auto answer = std::make_shared<Answer>();
    juce::MessageManager::callAsync ([question, piece, answer] {
        question (piece, [answer] (bool replace) {
            answer->replace = replace;
            answer->given.signal();
        });
    });
    while (! answer->given.wait (50))
        if (stop)
            return false;
    return answer->replace;
}
} // namespace

QNTInstaller* QNTInstaller::instance = nullptr;

// The window waits for its own thread, which returns within cancelWaitMs of a cancel (it
// only watches the routine), so the time-out after which JUCE would kill it is never reached.
QNTInstaller::QNTInstaller (Routine routineToUse)
    : juce::ThreadWithProgressWindow (windowTitle, false, true, cancelWaitMs + 7000, "Cancel"),
      routine (routineToUse ? std::move (routineToUse) : Routine (PackageInstaller::install)),
      replaceQuestion (askToReplace)
{
}

QNTInstaller::~QNTInstaller()
{
    if (instance == this)
        instance = nullptr;

    stopThread (cancelWaitMs + 7000);
    if (job != nullptr)
    {
        job->stop = true;
        job->done.wait (cancelWaitMs);
    }
    // The installer goes at quit, just before the library's singletons: the routine uses
    // them, so it is waited for rather than left running. It polls the stop between
    // chunks; only a call stuck in the file system keeps it, and such a call would keep
    // the process from ending anyway.
    if (jobThread.joinable())
        jobThread.join();

    for (const auto& path : waiting)
        std::cerr << "Quintara: the player quit before installing " << path << std::endl;
}

QNTInstaller* QNTInstaller::getInstance()
{
    if (instance == nullptr)
        instance = new QNTInstaller();
    return instance;
}

void QNTInstaller::deleteInstance()
{
    delete instance;
}

void QNTInstaller::setReplaceQuestion (ReplaceQuestion question)
{
    replaceQuestion = question ? std::move (question) : ReplaceQuestion (askToReplace);
}

bool QNTInstaller::isInstalling() const
{
    return job != nullptr && ! job->done.wait (0);
}

bool QNTInstaller::settlePreviousJob()
{
    if (isInstalling())
        return false;
    if (jobThread.joinable())
        jobThread.join();
    return true;
}

void QNTInstaller::installPackage (const juce::String& path)
{
    // One installation at a time, as they came: behind the open window, a cancelled
    // routine that has not stopped yet, or packages that came first.
    if (windowOpen || isInstalling() || ! waiting.isEmpty())
    {
        if (addWaiting (path) && ! windowOpen)
            nextPackage.startTimer (nextPackagePollMs);
        return;
    }
    launch (path);
}

bool QNTInstaller::launch (const juce::String& path)
{
    if (! startRoutine (path))
        return false;
    windowOpen = true;
    launchThread();
    return true;
}

bool QNTInstaller::addWaiting (const juce::String& path)
{
    const juce::File package (path);
    auto samePackage = [&package] (const juce::String& other) { return juce::File (other) == package; };
    if ((windowOpen && samePackage (packagePath)) || std::any_of (waiting.begin(), waiting.end(), samePackage))
    {
        std::cerr << "Quintara: " << path << " is already being installed or waiting" << std::endl;
        return false;
    }
    if (waiting.size() >= maxWaiting)
    {
        std::cerr << "Quintara: " << maxWaiting << " packages are waiting already; not installing " << path << std::endl;
        return false;
    }
    waiting.add (path);
    std::cerr << "Quintara: " << path << " will be installed after the running installation" << std::endl;
    return true;
}

void QNTInstaller::NextPackage::timerCallback()
{
    if (owner.windowOpen || owner.isInstalling())
        return;
    stopTimer();
    while (! owner.waiting.isEmpty())
    {
        const auto path = owner.waiting[0];
        owner.waiting.remove (0);
        if (owner.launch (path))
            return;
    }
}

bool QNTInstaller::startRoutine (const juce::String& path)
{
    if (isThreadRunning() || ! settlePreviousJob())
    {
        std::cerr << "Quintara: an installation is running; not installing " << path << std::endl;
        return false;
    }
    packagePath = path;
    succeeded = false;

    auto current = std::make_shared<Job>();
    current->package = juce::File (path);

    PackageInstaller::Options options;
    options.status = [current] (const juce::String& text) {
        const juce::ScopedLock sl (current->lock);
        current->status = text;
    };
    options.shouldStop = [current] { return current->stop.load(); };
    options.beforeReplacing = closeBeforeReplacing;
    options.confirmReplace = [current, question = replaceQuestion] (const PieceId& piece) {
        return askFromRoutine (question, piece, current->stop);
    };

    job = current;
    jobThread = std::thread ([current, options, installation = routine] {
        auto result = installation (current->package, options);
        {
            const juce::ScopedLock sl (current->lock);
            current->result = std::move (result);
        }
        current->done.signal();
    });
    return true;
}

void QNTInstaller::run()
{
    const auto current = job;
    while (! current->done.wait (20))
    {
        setStatusMessage (current->getStatus());
        if (threadShouldExit())
        {
            // The routine stops at its next check; the window waits for that, but not for ever.
            current->stop = true;
            current->done.wait (cancelWaitMs);
            return;
        }
    }
}

void QNTInstaller::closeBeforeReplacing (const PieceId& piece)
{
    // The open piece's tracks read from the folder about to go: close it first, on the
    // message thread, and wait for that.
    auto close = [piece] {
        auto* loader = GlobalPieceLoader::getInstance();
        if (loader->isPieceOpen() && loader->getCurrentPiece() == piece)
            loader->closePiece();
    };
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        close();
        return;
    }
    // Open files survive a rename and an unlink on Linux, so a message thread that does
    // not answer in time only delays the closing.
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync ([close, done] {
        close();
        done->signal();
    });
    done->wait (5000);
}

void QNTInstaller::threadComplete (bool userPressedCancel)
{
    PackageInstaller::Result result;
    if (job != nullptr && job->done.wait (0))
    {
        const juce::ScopedLock sl (job->lock);
        result = job->result;
    }
    else
    {
        result.title = PackageInstaller::corruptedTitle;
        result.detail = "cancelled; the installation is stopping and will leave the library as it was";
    }
    lastResult = result;
    succeeded = result.ok;
    packagePath.clear();

    // The next package starts from its own message, after this one has been told; after a
    // Cancel, once the routine has stopped.
    windowOpen = false;
    if (! waiting.isEmpty())
        nextPackage.startTimer (nextPackagePollMs);

    // A Cancel that came after the routine had placed the piece: it is installed.
    if (result.ok)
    {
        std::cerr << "Quintara: installed " << result.piece.composerName << " / " << result.piece.pieceName << std::endl;
        UserDialogs::get().tell (juce::MessageBoxIconType::NoIcon, successTitle, {});
        GlobalPieceLoader::getInstance()->openPiece (result.piece);
        return;
    }

    if (result.kept)
    {
        std::cerr << "Quintara: kept the installed piece " << LibraryPaths::displayName (result.piece) << std::endl;
        return;
    }

    // The user's own Cancel is no error to tell them about.
    if (userPressedCancel)
    {
        std::cerr << "Quintara: the installation was cancelled: " << result.detail << std::endl;
        return;
    }

    if (! result.ok)
    {
        std::cerr << "Quintara: the package was not installed: " << result.detail << std::endl;
        UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, result.title, PackageInstaller::contactMessage);
    }
}
