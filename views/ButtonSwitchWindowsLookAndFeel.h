#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the button that switches between the stage and the mixer: one picture
    stretched over the whole button ("stageMixerSwitchOn_png" while pressed,
    "stageMixerSwitchOver_png" under the mouse, "stageMixerSwitchOff_png" otherwise).
    Message thread. */
class ButtonSwitchWindowsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ButtonSwitchWindowsLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Image off, over, on;
};
