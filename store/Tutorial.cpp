/*
 * Lays a picture, a close button and a sign-up button into a desktop window without a system title
 * bar, hence the dragging by mouse handlers. showIfFirstTime decides from the saved level whether
 * it opens; both ways of closing meet in close, which hands over to showStore. The owner sets the
 * callbacks after construction.
 */
#include "store/Tutorial.h"

#include "localisation/Captions.h"
#include "localisation/SettingsManager.h"
#include "resources/Resources.h"

Tutorial::Tutorial()
{
    setName ("Tutorial");
    picture.setImagePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // Presses on the picture, which fills the window, fall through to this component, whose
    // mouseDown and mouseDrag move it.
    picture.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);

    closeButton.setImages (false, true, true, getResourceImage ("DLXOff_png"), 1.0f, {}, getResourceImage ("DLXOver_png"), 1.0f, {},
                           getResourceImage ("DLXOver_png"), 1.0f, {});
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    signUpButton.onAccountCreated = [this] (const juce::String& email, const juce::String& password) {
        // Looked up at the moment of the event, as the owner assigns it after this constructor has
        // run.
        if (onAccountCreated)
            onAccountCreated (email, password);
    };
    addAndMakeVisible (signUpButton);

    setBounds (250, 100, 900, 530);
}

Tutorial::~Tutorial() = default;

void Tutorial::showIfFirstTime()
{
    auto* settings = SettingsManager::getInstance();
    auto data = settings->getAppData();
    // Without a screen there is nothing to show it on: it stays due for the next start.
    if (data.tutorialLevel >= 1 || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    picture.setImage (getResourceImage (currentLanguage() != 0 ? "welcome_FR_jpg" : "welcome_EN_jpg"));
    // Saved before the window opens, so it is not due again even if the program ends while it
    // shows.
    data.tutorialLevel = 1;
    settings->saveAppData (data);

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

void Tutorial::close()
{
    setAlwaysOnTop (false);
    setVisible (false);
    if (showStore)
        showStore();
}

void Tutorial::userTriedToCloseWindow()
{
    close();
}

void Tutorial::resized()
{
    picture.setBounds (getLocalBounds());
    closeButton.setBounds (5, 5, 17, 17);
    signUpButton.setBounds (700, 140, 130, 30);
}

void Tutorial::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void Tutorial::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}
