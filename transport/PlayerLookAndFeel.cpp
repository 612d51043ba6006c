/*
 * Paints rotary knobs from two pictures, buttons as flat rectangles and bar-style linear sliders
 * as a rounded track. The pictures are fetched once in the constructor and reused by the drawing
 * calls; each is tested on its own, so one can be absent without affecting the other. Where a
 * picture or a special style does not apply, drawing goes to LookAndFeel_V4.
 */
#include "transport/PlayerLookAndFeel.h"

#include "resources/Resources.h"

PlayerLookAndFeel::PlayerLookAndFeel()
    : knobBackground (getResourceImage ("knobBackground_png")),
      knobHandle (getResourceImage ("knobRotaryHandle_png"))
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF575C62));
}

void PlayerLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre (side, side);
    // sliderPos runs from 0 to 1 between the two end angles, in radians. With ends of 1.2 pi and
    // 2.8 pi, a value of 0.5 gives 2 pi, a full turn, so the handle appears just as its picture
    // has it.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    if (! slider.isEnabled())
        g.setOpacity (0.5f);

    if (knobBackground.isValid())
        g.drawImage (knobBackground, square, juce::RectanglePlacement::centred);
    else
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);

    if (knobHandle.isValid())
    {
        // Fitting comes before rotating: the centre of rotation is given in component coordinates,
        // where the handle lies only once it has been fitted into the square.
        const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                   .getTransformToFit (knobHandle.getBounds().toFloat(), square)
                                   .followedBy (juce::AffineTransform::rotation (angle, square.getCentreX(),
                                                                                 square.getCentreY()));
        g.drawImageTransformed (knobHandle, transform);
    }
}

void PlayerLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool isMouseOverButton, bool isButtonDown)
{
    auto colour = backgroundColour;
    // Pressed is tested before hover because a pressed button usually has the mouse over it too.
    if (isButtonDown)
        colour = colour.darker (0.3f);
    else if (isMouseOverButton)
        colour = colour.brighter (0.15f);

    g.setColour (colour);
    g.fillRect (button.getLocalBounds());
}

void PlayerLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    if (! slider.isBar())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // The position bar: its whole length in the background colour, the played part over it.
    const auto bar = juce::Rectangle<float> ((float) x, (float) y + (float) height * 0.3f, (float) width, (float) height * 0.4f);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (bar, 2.0f);
    g.setColour (slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (slider.isEnabled() ? 1.0f : 0.5f));
    // sliderPos is a pixel coordinate here, not a proportion: with x at 10 and sliderPos at 60,
    // the played part is 50 px wide.
    g.fillRoundedRectangle (bar.withWidth (juce::jmax (0.0f, sliderPos - (float) x)), 2.0f);
}
