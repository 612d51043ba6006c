#include "views/ButtonSwitchWindowsLookAndFeel.h"

#include "resources/Resources.h"

ButtonSwitchWindowsLookAndFeel::ButtonSwitchWindowsLookAndFeel()
    : off (getResourceImage ("stageMixerSwitchOff_png")),
      over (getResourceImage ("stageMixerSwitchOver_png")),
      on (getResourceImage ("stageMixerSwitchOn_png"))
{
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF3D3D3D));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF3D3D3D));
}

void ButtonSwitchWindowsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                           bool isMouseOverButton, bool isButtonDown)
{
    const auto& picture = isButtonDown ? on : (isMouseOverButton ? over : off);
    if (picture.isValid())
        g.drawImage (picture, button.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
