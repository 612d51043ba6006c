/*
 * Wraps a button or a knob and keeps the caption, hover state and value label in step with it.
 * Mouse events on the control and a repeating timer both lead to refreshLook, which works out the
 * look afresh from the control's current state. isButton, fixed by the constructor used, decides
 * which casts of the control are valid.
 */
#include "transport/PlayerLabeledButton.h"

namespace
{
constexpr juce::uint32 labelTextColour = 0xFF3D3D3D;
constexpr int refreshPeriodMs = 100;
constexpr float fadeStepPerTick = 0.25f;
} // namespace

PlayerLabeledButton::PlayerLabeledButton (const juce::String& caption, juce::ImageButton& button)
    : control (button), isButton (true)
{
    const auto picture = button.getNormalImage();
    if (picture.isValid() && picture.getHeight() > 0)
        aspect = (float) picture.getWidth() / (float) picture.getHeight();

    commonSetUp (caption);
}

PlayerLabeledButton::PlayerLabeledButton (const juce::String& caption, juce::Slider& knob)
    : control (knob), isButton (false)
{
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setAlpha (0.0f);
    addAndMakeVisible (valueLabel);
    knob.addListener (this);
    commonSetUp (caption);
}

PlayerLabeledButton::~PlayerLabeledButton()
{
    // The control is reached here, so it must outlive this component.
    if (auto* knob = dynamic_cast<juce::Slider*> (&control))
        knob->removeListener (this);
}

void PlayerLabeledButton::commonSetUp (const juce::String& caption)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (control);
    // Brings the control's own mouse events to the handlers here, which call refreshLook.
    control.addMouseListener (this, false);

    captionLabel.setText (caption, juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setColour (juce::Label::textColourId, normalColour);
    captionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (captionLabel);

    // The timer fades the value label and picks up changes that come without a mouse event, such
    // as a toggle state set by code.
    startTimer (refreshPeriodMs);
}

juce::String PlayerLabeledButton::valueText() const
{
    const auto& knob = static_cast<const juce::Slider&> (control);
    return juce::String (knob.getValue()) + unit;
}

void PlayerLabeledButton::nudge (double delta)
{
    // For the knob variant only: the cast is not checked.
    auto& knob = static_cast<juce::Slider&> (control);
    knob.setValue (knob.getValue() + delta);
    valueLabel.setAlpha (1.0f);
    // Reads the value back from the knob, which may have limited or rounded the sum.
    valueLabel.setText (valueText(), juce::dontSendNotification);
}

void PlayerLabeledButton::sliderDragEnded (juce::Slider* knob)
{
    // Strictly less: 2.4 and -2.4 go to 0, while 2.5 stays.
    if (std::abs (knob->getValue()) < knobSnapDistance)
        knob->setValue (0.0, juce::sendNotificationAsync);
}

void PlayerLabeledButton::refreshLook()
{
    auto* button = isButton ? static_cast<juce::Button*> (&control) : nullptr;

    if (button != nullptr && (button->getToggleState() || button->isDown()))
    {
        captionLabel.setColour (juce::Label::textColourId, toggledColour);
        // A held or switched-on button keeps its state; the hover code below would overwrite it.
        return;
    }

    const bool pointerOver = control.isMouseOverOrDragging() || isMouseOver (true);

    if (pointerOver && isEnabled() && control.isEnabled())
    {
        hovered = true;
        captionLabel.setColour (juce::Label::textColourId, overColour);
        if (button != nullptr && ! button->isOver())
            button->setState (juce::Button::buttonOver);
    }
    else
    {
        hovered = false;
        captionLabel.setColour (juce::Label::textColourId, normalColour);
        if (button != nullptr && button->getState() != juce::Button::buttonNormal)
            button->setState (juce::Button::buttonNormal);
    }

    if (! isButton)
    {
        if (control.isMouseOverOrDragging())
        {
            valueLabel.setAlpha (1.0f);
            valueLabel.setText (valueText(), juce::dontSendNotification);
        }
        else
        {
            // From full alpha the label is gone after four calls, about 0.4 s when only the timer
            // calls.
            valueLabel.setAlpha (juce::jmax (0.0f, valueLabel.getAlpha() - fadeStepPerTick));
        }
    }
}

void PlayerLabeledButton::resized()
{
    const auto width = (float) getWidth();
    // With a width of 100 and an aspect of 1, a and c are both 47, and the control is a 47-pixel
    // square at x 26, y 13, just below the value label.
    const float a = 0.47f * width;
    const float c = aspect * a;

    control.setBounds ((int) ((width - c) * 0.5f), (int) ((a - c) * 0.5f + 13.0f), (int) c, (int) c);
    captionLabel.setBounds (0, getHeight() - 18, getWidth(), 13);
    valueLabel.setBounds (0, 0, getWidth(), 13);
}
