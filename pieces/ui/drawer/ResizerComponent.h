#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The invisible strip at the drawer's bottom edge that the user drags to set its height.
    Each drag tells the listener (synchronously) where the pointer is on the screen. */
class ResizerComponent : public juce::Component,
                         public juce::ChangeBroadcaster,
                         private juce::Timer
{
public:
    ResizerComponent();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int getDragScreenY() const noexcept { return dragScreenY; }

private:
    void timerCallback() override;

    bool dragging = false;
    int dragScreenY = 0;
};
