#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "store/DownloadWindowContent.h"
#include "store/LookAndFeelDownload.h"

#include <functional>

/** The store window: a top-level window without a title bar, named "Download Window",
    holding the DownloadWindowContent, resizable at its border and moved by dragging its
    background. It is created hidden and lives until the main component goes.
    Message thread.
*/
class DownloadWindow : public juce::ResizableWindow
{
public:
    explicit DownloadWindow (PieceDownloader::Installer installer = {});
    ~DownloadWindow() override;

    DownloadWindowContent& getContent() noexcept { return *content; }

    /** Shows the window, or hides it when shown (the M key). */
    void toggle();

    /** Key presses the window does not use; the main component's shortcuts. */
    std::function<bool (const juce::KeyPress&)> forwardKey;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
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
