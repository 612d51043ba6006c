/*
 * Paints sliders and text buttons in a flat style, with rectangles and gradients instead of
 * images. drawLinearSlider works from back to front: background, outline, the level bar if the
 * slider is a VolumeSlider, and the volume line last so that the bar cannot cover it. The slider's
 * colours are looked up through the slider itself, while the constructor sets defaults for text
 * buttons only.
 */
#include "views/MonitoringLookAndFeel.h"

#include "views/VolumeSlider.h"

namespace
{
float alphaFor (const juce::Component& component)
{
    return component.isEnabled() ? 1.0f : 0.4f;
}
} // namespace

MonitoringLookAndFeel::MonitoringLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFCACCCD));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF69BE5B));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF3D3D3D));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF1E232A));
}

void MonitoringLookAndFeel::drawLevelBar (juce::Graphics& g, juce::Rectangle<float> area, float level)
{
    const float length = area.getWidth() * juce::jlimit (0.0f, 1.0f, level);
    // Written as a negation so that a NaN level, which passes through jlimit unchanged, also ends
    // here instead of reaching the fills.
    if (! (length > 0.0f))
        return;

    const float half = area.getWidth() * 0.5f;
    const float left = area.getX();

    // Both gradients are anchored to the full area, not to the filled length, so a given x has the
    // same colour at any level and a rising level just uncovers more of the bar. In a 200 px area
    // a level of 0.75 fills 150 px: 100 from this gradient and 50 from the next, ending halfway
    // between the middle and high colours.
    g.setGradientFill (juce::ColourGradient (juce::Colour (lowLevelColour), left, 0.0f,
                                             juce::Colour (middleLevelColour), left + half, 0.0f, false));
    g.fillRect (area.withWidth (std::min (length, half)));

    if (level >= 0.5f && length > half)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (middleLevelColour), left + half, 0.0f,
                                                 juce::Colour (highLevelColour), area.getRight(), 0.0f, false));
        g.fillRect (juce::Rectangle<float> (left + half, area.getY(), length - half, area.getHeight()));
    }
}

void MonitoringLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float alpha = alphaFor (slider);
    const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId).withMultipliedAlpha (alpha));
    g.fillRect (area);
    g.setColour (slider.findColour (juce::Slider::textBoxOutlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (area, 1.0f);

    // Other sliders have no level to show and are drawn without the bar. The 1 px inset keeps the
    // bar off the outline.
    if (auto* volume = dynamic_cast<VolumeSlider*> (&slider))
    {
        g.setOpacity (alpha);
        drawLevelBar (g, area.reduced (1.0f), volume->getLevel());
    }

    g.setColour (slider.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (alpha));
    // The left edge is clamped so that the line stays visible at both ends of the range. For an
    // area from 0 to 100, position 0 draws at 0 instead of -0.5, and position 100 at 99 instead of
    // 99.5.
    g.fillRect (juce::Rectangle<float> (juce::jlimit (area.getX(), area.getRight() - 1.0f, sliderPos - 0.5f), area.getY(),
                                        1.5f, area.getHeight()));
}

void MonitoringLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                  bool isMouseOverButton, bool isButtonDown)
{
    auto colour = backgroundColour;
    // Pressed is tested first because a pressed button is normally under the mouse as well.
    if (isButtonDown)
        colour = colour.darker (0.2f);
    else if (isMouseOverButton)
        colour = colour.brighter (0.1f);

    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    const float alpha = alphaFor (button);
    g.setColour (colour.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0xFFDADEE2).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}

void MonitoringLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (alphaFor (button)));
    // The text grows with the button up to 13: a height of 16 gives 11.2, and from 19 upwards the
    // limit applies.
    g.setFont (juce::Font (juce::jmin (13.0f, (float) button.getHeight() * 0.7f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (4, 0), juce::Justification::centred, 1);
}
