#include "transport/PlayerRangeSlider.h"

#include "pieces/GlobalPieceLoader.h"

PlayerRangeSlider::PlayerRangeSlider()
{
    setSliderStyle (juce::Slider::TwoValueHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.00001);
    setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF6396C1));
    setEnabled (false);
    updateColour();
    refreshMirrors();
}

void PlayerRangeSlider::refreshMirrors()
{
    lowerMirror.store (getMinValue(), std::memory_order_relaxed);
    upperMirror.store (getMaxValue(), std::memory_order_relaxed);
    enabledMirror.store (isEnabled(), std::memory_order_relaxed);
    pressedMirror.store (pressed, std::memory_order_relaxed);
}

void PlayerRangeSlider::updateColour()
{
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
    setEnabled (enabled);
}

bool PlayerRangeSlider::acceptsPressAt (int x, int y) const
{
    const int lowerX = (int) (getWidth() * getMinValue());
    const int upperX = (int) (getWidth() * getMaxValue());
    return (std::abs (x - lowerX) <= thumbReach || std::abs (x - upperX) <= thumbReach) && y < topReach;
}

void PlayerRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! acceptsPressAt (e.x, e.y))
        return;

    pressed = true;
    refreshMirrors();
    juce::Slider::mouseDown (e);
}

void PlayerRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    const bool wasPressed = pressed;
    pressed = false;
    refreshMirrors();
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
    auto* loader = GlobalPieceLoader::getInstanceWithoutCreating();
    if (loader == nullptr || ! loader->isPieceOpen())
        return;

    const bool enable = ! isEnabled();
    setEnabled (enable);
    LinkedComponents::setAllEnabled (enable);
    LinkedComponents::highlightAll();
    repaint();
}

void PlayerRangeSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    refreshMirrors();
    LinkedComponents::setAllEnabled (isEnabled());
    if (isMouseOver (true))
        LinkedComponents::highlightAll();
    else
        LinkedComponents::unhighlightAll();
    updateColour();
}

void PlayerRangeSlider::valueChanged()
{
    refreshMirrors();
}
