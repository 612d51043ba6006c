/*
 * Turns mouse input on a two-thumb slider into loop changes and spreads hover and enabled state to
 * the linked components. The enabled flag is itself the loop switch, so enablementChanged is the
 * place where a switch is announced, passed on and coloured, whoever caused it.
 */
#include "transport/PlayerRangeSlider.h"


PlayerRangeSlider::PlayerRangeSlider()
{
    setSliderStyle (juce::Slider::TwoValueHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.00001);
    setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF6396C1));
    setEnabled (false);
    updateColour();
}

void PlayerRangeSlider::announce()
{
    if (onLoopChanged)
        onLoopChanged();
}

void PlayerRangeSlider::updateColour()
{
    // Enabled wins over highlighted, so hovering alters the track colour only while the loop is
    // off.
    const auto colour = isEnabled() ? juce::Colour (0xFF6396C1) : highlighted ? juce::Colour (0xFFC5CDD6) : juce::Colour (0xFFD8DEE5);
    setColour (juce::Slider::trackColourId, colour);
    repaint();
}

void PlayerRangeSlider::highlight()
{
    highlighted = true;
    updateColour();
}

void PlayerRangeSlider::unhighlight()
{
    highlighted = false;
    updateColour();
}

void PlayerRangeSlider::setLinkedEnabled (bool enabled)
{
    // setEnabled calls enablementChanged only on a real change, so a call that repeats the current
    // state stops here instead of going round again through setAllEnabled.
    setEnabled (enabled);
}

bool PlayerRangeSlider::acceptsPressAt (int x, int y) const
{
    // At width 400 a minimum of 0.25 puts the lower thumb at 100, so presses from x 81 to 119
    // count, provided y is below topReach.
    const int lowerX = (int) (getWidth() * getMinValue());
    const int upperX = (int) (getWidth() * getMaxValue());
    return (std::abs (x - lowerX) <= thumbReach || std::abs (x - upperX) <= thumbReach) && y < topReach;
}

void PlayerRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! acceptsPressAt (e.x, e.y))
        return;

    // Set before announcing, so that a callback that asks isPressed gets the new state; mouseUp
    // clears it before announcing for the same reason.
    pressed = true;
    announce();
    juce::Slider::mouseDown (e);
}

void PlayerRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    const bool wasPressed = pressed;
    pressed = false;
    announce();
    // A refused press still ends in a mouseUp, but the base slider never got its mouseDown and so
    // must not get the release.
    if (wasPressed)
        juce::Slider::mouseUp (e);
}

void PlayerRangeSlider::mouseEnter (const juce::MouseEvent& e)
{
    LinkedComponents::highlightAll();
    juce::Slider::mouseEnter (e);
}

void PlayerRangeSlider::mouseExit (const juce::MouseEvent& e)
{
    LinkedComponents::unhighlightAll();
    juce::Slider::mouseExit (e);
}

void PlayerRangeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! LinkedComponents::isPieceOpen())
        return;

    // JUCE delivers mouse events to disabled components too, which lets a double click turn the
    // loop back on.
    const bool enable = ! isEnabled();
    setEnabled (enable);
    LinkedComponents::setAllEnabled (enable);
    LinkedComponents::highlightAll();
    repaint();
}

void PlayerRangeSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    announce();
    LinkedComponents::setAllEnabled (isEnabled());
    if (isMouseOver (true))
        LinkedComponents::highlightAll();
    else
        LinkedComponents::unhighlightAll();
    updateColour();
}

void PlayerRangeSlider::valueChanged()
{
    announce();
}
