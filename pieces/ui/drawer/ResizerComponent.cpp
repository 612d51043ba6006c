#include "pieces/ui/drawer/ResizerComponent.h"

ResizerComponent::ResizerComponent()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    startTimer (40);
}

void ResizerComponent::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragScreenY = e.getScreenY();
}

void ResizerComponent::mouseDrag (const juce::MouseEvent& e)
{
    dragScreenY = e.getScreenY();
    sendSynchronousChangeMessage();
}

void ResizerComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void ResizerComponent::timerCallback()
{
    // The cursor stays the resize one while a drag lasts, even outside the strip.
    if (dragging || isMouseOver())
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}
