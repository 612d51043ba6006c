#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "store/SignUpButton.h"

#include <functional>

/** The welcome window shown at the first start: one picture in the user's language, a
    "Create Account" button and a close button. The application data records that it was
    shown, so it appears once; closing it opens the store window. Dragged by its
    background. Message thread.
*/
class Tutorial : public juce::Component
{
public:
    Tutorial();
    ~Tutorial() override;

    /** Shows the window unless the application data says it was shown already. */
    void showIfFirstTime();

    /** The close button: hides the window and opens the store. */
    void close();

    /** Shows the store window (set by the main component). */
    std::function<void()> showStore;
    /** An account was created: the store window shows the login. */
    std::function<void (const juce::String&, const juce::String&)> onAccountCreated;

    juce::ImageComponent picture;
    juce::ImageButton closeButton;
    SignUpButton signUpButton;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    /** The window system's close request does what the close button does. */
    void userTriedToCloseWindow() override;

private:
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE (Tutorial)
};
