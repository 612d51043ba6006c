#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the button that switches between the stage and the mixer: a light plate
    with the switch picture in a square at its left ("stageMixerSwitchOn_png" while
    pressed, "stageMixerSwitchOver_png" under the mouse, "stageMixerSwitchOff_png"
    otherwise) and the caption beside it, never over it. The plate carries the caption on
    either view's header, and the button asks for the width its caption needs
    (changeWidthToFitText). Message thread.
*/
class ButtonSwitchWindowsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ButtonSwitchWindowsLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;

    /** Between the picture and the caption, and after the caption, in pixels. */
    static constexpr int captionGap = 5;
    static constexpr int captionEndMargin = 9;

private:
    /** Where a button of these bounds shows its picture and its caption. */
    struct Layout
    {
        juce::Rectangle<int> picture, text;
    };
    static Layout layoutFor (juce::Rectangle<int> buttonBounds);

    juce::Image off, over, on;
};
