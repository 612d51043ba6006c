#pragma once

#include <juce_core/juce_core.h>

/** What a launch asks of the running application: a package (".qnt") to install or a
    bookmark list (".qntl") to import, given on the command line or by a second launch.

    A package that arrives before the user interface exists waits as the pending path
    (only the last one is kept) until the main window's start timer marks the interface
    ready. Message thread only.
*/
class LaunchRequests
{
public:
    /** Receives the requests; the package installer and the list import implement it. */
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void installPackage (const juce::String& path) = 0;
        virtual void importBookmarkList (const juce::String& path) = 0;
    };

    LaunchRequests() = default;

    static LaunchRequests& getInstance();

    void setHandler (Handler* newHandler) { handler = newHandler; }

    /** Handles one command line: ignored when it has two characters or fewer; a leading
        double quote drops the first and last characters; then the extension decides. */
    void handleCommandLine (const juce::String& commandLine);

    /** Called by the start timer once the interface exists. */
    void setUiReady() { uiReady = true; }
    bool isUiReady() const { return uiReady; }
    /** A package or a bookmark list came with a command line (the start's own or a later
        launch's); the demo offer counts only when it was taken. */
    bool wasAnythingHandedOver() const { return handedOver; }

    /** Installs and clears the package that arrived before the interface existed. */
    void installPendingPackage();

    const juce::String& getPendingPackagePath() const { return pendingPackagePath; }

    /** No piece in either library. */
    static bool librariesAreEmpty();

    /** "--demo-piece=PATH": the package is installed only when both libraries are empty. */
    static constexpr const char* demoPieceOption = "--demo-piece=";

    /** The path a command line names, or empty when the line is too short to name one. */
    static juce::String pathFromCommandLine (const juce::String& commandLine);

private:
    Handler* handler = nullptr;
    bool uiReady = false, handedOver = false;
    juce::String pendingPackagePath;

    JUCE_DECLARE_NON_COPYABLE (LaunchRequests)
};
