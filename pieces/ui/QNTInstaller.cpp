#include "pieces/ui/QNTInstaller.h"

#include "pieces/GlobalPieceLoader.h"

#include <iostream>

QNTInstaller* QNTInstaller::instance = nullptr;

// A time-out of -1: the window waits for the worker, which stops at its next check.
QNTInstaller::QNTInstaller() : juce::ThreadWithProgressWindow (windowTitle, false, true, -1, "Cancel") {}

QNTInstaller::~QNTInstaller()
{
    if (instance == this)
        instance = nullptr;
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

void QNTInstaller::installPackage (const juce::String& path)
{
    if (isThreadRunning())
    {
        std::cerr << "Quintara: an installation is running; not installing " << path << std::endl;
        return;
    }
    packagePath = path;
    launchThread();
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

bool QNTInstaller::install (const juce::String& path)
{
    PackageInstaller::Options options;
    options.status = [this] (const juce::String& text) { setStatusMessage (text); };
    options.shouldStop = [this] { return threadShouldExit(); };
    options.beforeReplacing = closeBeforeReplacing;

    lastResult = PackageInstaller::install (juce::File (path), options);
    succeeded = lastResult.ok;
    return lastResult.ok;
}

void QNTInstaller::run()
{
    install (packagePath);
}

void QNTInstaller::threadComplete (bool userPressedCancel)
{
    const auto result = lastResult;
    packagePath.clear();

    if (result.ok && ! userPressedCancel)
    {
        std::cerr << "Quintara: installed " << result.piece.composerName << " / " << result.piece.pieceName << std::endl;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, successTitle, {});
        GlobalPieceLoader::getInstance()->openPiece (result.piece);
        return;
    }

    if (! result.ok)
    {
        std::cerr << "Quintara: the package was not installed: " << result.detail << std::endl;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, result.title,
                                                PackageInstaller::contactMessage);
    }
}
