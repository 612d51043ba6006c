#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** "About Quintara": a 500 x 300 window of its own with the logo, the version and a link
    to support. Made on first use and kept (hidden when closed) until shutdown. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    static AboutWindow* getInstance();
    static void deleteInstance();

    /** Sets the text ("Quintara 1.1.3" and CR LF) and shows the window. */
    void showWindow();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The window system's close request hides the window, as its close button does. */
    void userTriedToCloseWindow() override;

    juce::ImageButton closeButton;
    juce::Label textLabel;
    juce::HyperlinkButton supportLink;

    static constexpr const char* version = "1.1.3";

private:
    static AboutWindow* instance;
};
