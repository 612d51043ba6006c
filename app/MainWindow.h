#pragma once

#include <juce_events/juce_events.h>

#include "localisation/NativeMenuBarModel.h"

class MainContentComponent;

/** Not a window of its own: the object that creates the player window 300 ms after
    start-up (once the message loop runs) and deletes it at shutdown. Its timer fires once;
    the application menu's model is built during the wait. Message thread. */

class MainWindow : public juce::Timer
{
public:
    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    void timerCallback() override;

    MainContentComponent* getContent() const noexcept { return content; }

    static constexpr int startDelayMs = 300;

private:
    MainContentComponent* content = nullptr;
    std::unique_ptr<NativeMenuBarModel> menuModel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainWindow)
    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
