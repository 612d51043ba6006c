/*
 * Sorts a launch's command line by file extension and passes the file to the handler. A list goes
 * to the handler at once, while a package waits as the pending path until both the interface and a
 * handler are there. Extensions are compared case-sensitively, and other files are ignored.
 */
#include "app/LaunchRequests.h"

#include "core/CommandLineArguments.h"
#include "pieces/LibraryPaths.h"

LaunchRequests& LaunchRequests::getInstance()
{
    static LaunchRequests instance;
    return instance;
}

juce::String LaunchRequests::pathFromCommandLine (const juce::String& commandLine)
{
    if (commandLine.length() <= 2)
        return {};

    // The closing quote is assumed, not checked: "/a b.qnt" in quotes yields /a b.qnt.
    if (commandLine.startsWithChar ('"'))
        return commandLine.substring (1, commandLine.length() - 1);

    return commandLine;
}

bool LaunchRequests::librariesAreEmpty()
{
    for (bool isUser : { true, false })
        for (const auto& composer : LibraryPaths::listComposers (isUser))
            if (! LibraryPaths::listPieces (isUser, composer).isEmpty())
                return false;
    return true;
}

void LaunchRequests::handleCommandLine (const juce::String& commandLine)
{
    // The demo piece is offered by the run script at every start, and taken only by a
    // player whose libraries are both empty.
    if (commandLine.startsWith (demoPieceOption))
    {
        // The bare path goes through this method again, so an accepted demo is queued or
        // installed, and counted as handed over, like any other package.
        const auto demo = commandLine.fromFirstOccurrenceOf (demoPieceOption, false, false).unquoted();
        if (demo.endsWith (".qnt") && librariesAreEmpty())
            handleCommandLine (demo);
        return;
    }

    const auto path = pathFromCommandLine (commandLine);
    if (path.isEmpty())
        return;

    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : CommandLineArguments::absolutePath (path);
    const auto extension = file.getFileExtension();

    if (extension == ".qntl" || extension == ".qnt")
        handedOver = true;

    if (extension == ".qntl")
    {
        if (handler != nullptr)
            handler->importBookmarkList (file.getFullPathName());
    }
    else if (extension == ".qnt")
    {
        if (uiReady && handler != nullptr)
            handler->installPackage (file.getFullPathName());
        else
            pendingPackagePath = file.getFullPathName();
    }
}

void LaunchRequests::installPendingPackage()
{
    if (pendingPackagePath.isEmpty())
        return;

    // Copied and cleared before the handler runs, so a package queued during the installation is
    // not wiped and this one is not installed twice.
    const auto path = pendingPackagePath;
    pendingPackagePath.clear();

    if (handler != nullptr)
        handler->installPackage (path);
}
