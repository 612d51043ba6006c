#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The mixer's look: flat sliders that show a level bar under the volume line, and flat
    text buttons in the mixer's greys for any panel that wants the same tone. Everything
    is drawn at alpha 0.4 when the control or a parent is disabled. Message thread (or
    the OpenGL thread that paints the views, under the message manager's lock). */
class MonitoringLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MonitoringLookAndFeel();

    /** The level bar's colours, left to right. */
    static constexpr juce::uint32 lowLevelColour = 0xFF30B3BC;
    static constexpr juce::uint32 middleLevelColour = 0xFF69BE5B;
    static constexpr juce::uint32 highLevelColour = 0xFFEF875A;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

    /** Draws the level bar (level clamped to 0..1) over area. */
    static void drawLevelBar (juce::Graphics&, juce::Rectangle<float> area, float level);
};
