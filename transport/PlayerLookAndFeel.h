#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The player window's look: knobs drawn from the embedded knob pictures (a background
    and a handle turned to the value), flat text buttons for close and preferences.
    Message thread. */
class PlayerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PlayerLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Image knobBackground, knobHandle;
};
