#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "transport/PlayerLookAndFeel.h"
#include "transport/LinkedComponents.h"

/** A bar field of the loop range (FROM or TO): a caption and a value that counts bar
    indices, shown as the bar's printed number. Dragging ten pixels up or down changes it
    by one, its keys step it, and a double click switches the loop on or off.

    Message thread.
*/
class NumberDraggable : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::KeyListener,
                        public LinkedComponents
{
public:
    NumberDraggable (const juce::String& caption, juce::KeyPress incKey, juce::KeyPress decKey);
    ~NumberDraggable() override;

    /** Limits and shows the value; with notify, tells the listeners (asynchronously) even
        when the value stays the same, as a user's explicit setting does. */
    void setValue (int newValue, bool notify);
    /** The same, telling the listeners only when the value really changed: the FROM and
        TO corrections use it, so that they stop as soon as the fields agree. */
    void setValueNotifyingChange (int newValue);
    int getValue() const noexcept { return value; }
    void setRange (int newMinimum, int newMaximum);
    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }

    void highlight() override;
    void unhighlight() override;
    void setLinkedEnabled (bool enabled) override;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String getValueText() const { return valueLabel.getText(); }
    bool isArrowOn() const { return onArrow.isVisible(); }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    static constexpr int pixelsPerStep = 10;

private:
    juce::KeyPress incKey, decKey;
    juce::ImageComponent onArrow, offArrow;
    juce::Label captionLabel, valueLabel;
    PlayerLookAndFeel lookAndFeel;
    int value = 0, minimum = 0, maximum = 10;
    int spacing = 8, valueWidth = 30;
    juce::Colour backgroundColour { 0xFF446785 };
    int dragStartY = 0, valueAtDragStart = 0;
};
