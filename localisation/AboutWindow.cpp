/*
 * Builds and shows the single "About" window. getInstance makes it on the first call, and from
 * then on closing only hides it, so showWindow brings the same object back. The constructor does
 * all the setup, including the size, the position and the move to the desktop; the destructor
 * clears the shared pointer, so a later getInstance makes a fresh window.
 */
#include "localisation/AboutWindow.h"

#include "core/DesktopLauncher.h"
#include "localisation/Captions.h"
#include "localisation/NativeMenuBarModel.h"
#include "resources/Resources.h"

AboutWindow* AboutWindow::instance = nullptr;

AboutWindow* AboutWindow::getInstance()
{
    if (instance == nullptr)
        instance = new AboutWindow();
    return instance;
}

void AboutWindow::deleteInstance()
{
    // The destructor resets instance, and deleting null does nothing, so a second call is
    // harmless.
    delete instance;
}

AboutWindow::AboutWindow()
{
    setName ("About Quintara");
    const auto off = getResourceImage ("DLXOff_png");
    const auto over = getResourceImage ("DLXOver_png");
    closeButton.setImages (false, true, true, off, 1.0f, {}, over, 1.0f, {}, over, 1.0f, {});
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    textLabel.setJustificationType (juce::Justification::centred);
    textLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (textLabel);

    // No URL on the button: the address goes to the browser without a shell.
    supportLink.setButtonText (getCaption ("MAIN_MENU_CONTACT_SUPPORT"));
    supportLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xFF6396C1));
    supportLink.onClick = [] {
        // The English page whatever the language, unlike the menu's item.
        const auto address = NativeMenuBarModel::supportAddress (Captions::english);
        if (address.isNotEmpty())
            DesktopLauncher::openAddress (address);
    };
    addAndMakeVisible (supportLink);

    // The size comes before the position, because centring works from the current size. The change
    // of size also runs resized(), which places the three children added above.
    setSize (500, 300);
    // Without a primary display the component is neither centred nor put on the desktop.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        setCentrePosition (display->userArea.getCentre());
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    }
}

AboutWindow::~AboutWindow()
{
    if (instance == this)
        instance = nullptr;
}

void AboutWindow::showWindow()
{
    textLabel.setText (juce::String ("Quintara ") + version + "\r\n", juce::dontSendNotification);
    setVisible (true);
    toFront (true);
}

void AboutWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (35, 42, 48));
    const auto logo = getResourceImage ("quintaraLogoWhite_png");
    // The logo is centred across the width: at 500 pixels its left edge is (500 - 165) / 2 =
    // 167.5.
    if (logo.isValid())
        g.drawImage (logo, { (float) (getWidth() - 165) / 2.0f, 25.0f, 165.0f, 28.0f }, juce::RectanglePlacement::centred);
}

void AboutWindow::userTriedToCloseWindow()
{
    setVisible (false);
}

void AboutWindow::resized()
{
    const int w = getWidth();
    closeButton.setBounds (5, 5, 15, 15);
    textLabel.setBounds (5, 30, w - 10, 180);
    supportLink.setBounds (0, 240, w, 20);
}
