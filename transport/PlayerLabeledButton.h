#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A transport control of the player window with its caption underneath: an image button
    or a rotary knob. The caption darkens under the pointer and takes a signal colour while
    a button is held or on; a knob shows its value and unit above itself while touched and
    fades it out afterwards, and snaps to 0 when released within 2.5 of it.

    The wrapped control is not owned. Message thread.
*/
class PlayerLabeledButton : public juce::Component,
                            public juce::Slider::Listener,
                            private juce::Timer
{
public:
    PlayerLabeledButton (const juce::String& caption, juce::ImageButton& button);
    PlayerLabeledButton (const juce::String& caption, juce::Slider& knob);
    ~PlayerLabeledButton() override;

    void setOverColour (juce::Colour colour) { overColour = colour; }
    void setToggledColour (juce::Colour colour) { toggledColour = colour; }
    void setUnit (const juce::String& text) { unit = text; }
    void setCaption (const juce::String& text) { captionLabel.setText (text, juce::dontSendNotification); }

    /** Knob: adds delta to the value (with the knob's own notification) and shows it. */
    void nudge (double delta);

    /** Updates the caption colour, the button's hover state and the value label. */
    void refreshLook();

    /** The wrapped knob was let go. */
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override {}

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override { refreshLook(); }
    void mouseEnter (const juce::MouseEvent&) override { refreshLook(); }
    void mouseExit (const juce::MouseEvent&) override { refreshLook(); }
    void mouseDown (const juce::MouseEvent&) override { refreshLook(); }
    void mouseUp (const juce::MouseEvent&) override { refreshLook(); }

    juce::Component& getControl() noexcept { return control; }
    const juce::Label& getCaptionLabel() const noexcept { return captionLabel; }
    const juce::Label& getValueLabel() const noexcept { return valueLabel; }
    bool isButtonVariant() const noexcept { return isButton; }

    /** Knobs snap to 0 when released closer to it than this. */
    static constexpr double knobSnapDistance = 2.5;

private:
    void commonSetUp (const juce::String& caption);
    void timerCallback() override { refreshLook(); }
    juce::String valueText() const;

    juce::Component& control;
    juce::Label captionLabel, valueLabel;
    juce::String unit;
    float aspect = 1.0f;
    bool isButton;
    juce::Colour overColour { 0xFF131313 }, normalColour { 0xFF3D3D3D }, toggledColour { 0xFF131313 };
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE (PlayerLabeledButton)
};
