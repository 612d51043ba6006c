/*
 * Draws a popup-menu row as a scaled logo and forwards mouse presses to a callback. The menu asks
 * for the ideal size first, then paint chooses a picture by highlight and language, and mouseDown
 * runs the callback. The row keeps no highlight state, so each paint asks the menu component
 * again.
 */
#include "pieces/ui/library/MenuItemQuintaraLib.h"

#include "localisation/Captions.h"
#include "resources/Resources.h"

// Passing false turns off automatic triggering, so the click handling stays with mouseDown.
MenuItemQuintaraLib::MenuItemQuintaraLib (std::function<void()> pressed)
    : juce::PopupMenu::CustomComponent (false), onPress (std::move (pressed))
{
}

void MenuItemQuintaraLib::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 200;
    idealHeight = 20;
}

const char* MenuItemQuintaraLib::logoName (bool highlighted, int language) noexcept
{
    if (language == Captions::french)
        return highlighted ? "QNMLibraryOver_FR_png" : "QNMLibraryOff_FR_png";
    return highlighted ? "QNMLibraryOver_png" : "QNMLibraryOff_png";
}

void MenuItemQuintaraLib::paint (juce::Graphics& g)
{
    const bool highlighted = isItemHighlighted();
    // The brightness factor of 10 hits the upper limit, turning this dark grey into a nearly white
    // background of the same hue.
    if (highlighted)
        g.fillAll (juce::Colour (45, 47, 49).withMultipliedBrightness (10.0f));

    const auto logo = getResourceImage (logoName (highlighted, currentLanguage()));
    // An invalid image has zero height, so leaving here also avoids the division below.
    if (! logo.isValid())
        return;

    // At the ideal height of 20, h is 12 and the top edge is 3; a 100 by 20 logo becomes 60 by 12.
    const float h = 0.6f * (float) getHeight();
    const float w = h * (float) logo.getWidth() / (float) logo.getHeight();
    g.drawImage (logo, { 20.0f, 0.25f * h, w, h }, juce::RectanglePlacement::stretchToFit);
}

void MenuItemQuintaraLib::mouseDown (const juce::MouseEvent&)
{
    if (onPress)
        onPress();
}
