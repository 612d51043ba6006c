#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "store/DownloadWindowContent.h"
#include "store/LookAndFeelDownload.h"

/** The store window: a top-level window without a title bar, named "Download Window",
    holding the DownloadWindowContent, resizable at its border and moved by dragging its
    background. It is created hidden and lives until the main component goes.

    The keys it does not use go to the command table, which answers here only the commands
    the store windows answer (CommandTable::answersInStoreWindows); the key releases go
    there too, so that a key pressed again after its release acts again instead of being
    taken for the held key's repeat. Message thread.
*/
class DownloadWindow : public juce::ResizableWindow
{
public:
    explicit DownloadWindow (PieceDownloader::Installer installer = {});
    ~DownloadWindow() override;

    DownloadWindowContent& getContent() noexcept { return *content; }

    /** Shows the window, or hides it when shown (the M key). */
    void toggle();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    /** The window system's close request hides the window, as its close button does. */
    void userTriedToCloseWindow() override;
    int getDesktopWindowStyleFlags() const override;

    static constexpr int bandHeight = 55;

private:
    LookAndFeelDownload lookAndFeel;
    DownloadWindowContent* content = nullptr;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE (DownloadWindow)
};
