/*
 * Paints a text button as a pill-shaped plate with a state picture at its left and a caption
 * beside it. layoutFor splits the button's bounds for both draw methods, and
 * getTextButtonWidthToFitText adds up nearly the same pieces to find the width a caption needs.
 * The two sums have to change together, or captions get squeezed or float in spare space.
 */
#include "views/ButtonSwitchWindowsLookAndFeel.h"

#include "resources/Resources.h"

#include <cmath>

namespace
{
const juce::Colour plate (0xFFE6E9EC);
const juce::Colour plateOver (0xFFF3F5F7);
const juce::Colour plateDown (0xFFD3D8DD);
const juce::Colour plateEdge (0xFF8D949B);
} // namespace

ButtonSwitchWindowsLookAndFeel::ButtonSwitchWindowsLookAndFeel()
    : off (getResourceImage ("stageMixerSwitchOff_png")),
      over (getResourceImage ("stageMixerSwitchOver_png")),
      on (getResourceImage ("stageMixerSwitchOn_png"))
{
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF3D3D3D));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF3D3D3D));
}

ButtonSwitchWindowsLookAndFeel::Layout ButtonSwitchWindowsLookAndFeel::layoutFor (juce::Rectangle<int> buttonBounds)
{
    auto area = buttonBounds.withZeroOrigin();
    Layout layout;
    // The picture is inset by 1 px, so taking captionGap - 1 more leaves exactly captionGap
    // between picture and caption. A 100 × 24 button gives a 22 × 22 picture at x 1 and a caption
    // from x 28 to 91.
    layout.picture = area.removeFromLeft (area.getHeight()).reduced (1);
    area.removeFromLeft (captionGap - 1);
    area.removeFromRight (captionEndMargin);
    layout.text = area;
    return layout;
}

void ButtonSwitchWindowsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                           bool isMouseOverButton, bool isButtonDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    const float corner = bounds.getHeight() * 0.5f;
    g.setColour (isButtonDown ? plateDown : (isMouseOverButton ? plateOver : plate));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (plateEdge);
    g.drawRoundedRectangle (bounds, corner, 1.0f);

    const auto& picture = isButtonDown ? on : (isMouseOverButton ? over : off);
    // A picture that failed to load is skipped; the caption keeps its place because the layout
    // does not depend on the image.
    if (picture.isValid())
        g.drawImage (picture, layoutFor (button.getLocalBounds()).picture.toFloat(), juce::RectanglePlacement::centred);
}

void ButtonSwitchWindowsLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // One line at its full width: the button is made wide enough for it.
    g.drawFittedText (button.getButtonText(), layoutFor (button.getLocalBounds()).text, juce::Justification::centredLeft, 1, 1.0f);
}

juce::Font ButtonSwitchWindowsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jmin (15.0f, (float) buttonHeight * 0.6f));
}

int ButtonSwitchWindowsLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto textWidth = getTextButtonFont (button, buttonHeight).getStringWidthFloat (button.getButtonText());
    // The text width is rounded up so that a fraction never costs a pixel. At height 24 a 60.3 px
    // caption gives 24 + 5 + 61 + 9 = 99, of which layoutFor leaves 62 for the text.
    return buttonHeight + captionGap + (int) std::ceil (textWidth) + captionEndMargin;
}
