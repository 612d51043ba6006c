#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow;

/** The application object: start-up, command-line handling and shutdown.

    Everything here runs on the message thread, including anotherInstanceStarted (a
    second launch's command line arrives as a message through SingleInstanceChannel).
*/
class QuintaraApplication : public juce::JUCEApplication
{
public:
    QuintaraApplication();
    ~QuintaraApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (QuintaraApplication)
};
