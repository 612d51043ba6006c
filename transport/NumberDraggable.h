#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "transport/PlayerLookAndFeel.h"
#include "transport/LinkedComponents.h"

/** A bar field of the loop range (FROM or TO): a caption and a value that counts bar
    indices, shown as a bar's printed number. Dragging ten pixels up or down changes it by
    one, and the command table's keys step it. A double click opens a box in which a bar number is typed:
    Return takes it (switching the loop on when it was off), Escape or a click elsewhere
    leaves the value as it was.

    The field shows the bar at value + shownBarOffset: FROM shows the bar the loop starts
    with (offset 0); TO, whose value is the bar after the loop, shows the bar the loop ends
    with (offset −1). A typed number is taken back the same way.

    Message thread.
*/
class NumberDraggable : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public LinkedComponents
{
public:
    explicit NumberDraggable (const juce::String& caption, int shownBarOffset = 0);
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

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override;

    /** Opens the box for a typed bar number over the value. */
    void startTyping();
    bool isTyping() const noexcept { return entry.isVisible(); }
    /** Takes the typed bar number (apply) or drops it. */
    void finishTyping (bool apply);
    juce::TextEditor& getEntry() noexcept { return entry; }

    juce::String getValueText() const { return valueLabel.getText(); }
    bool isArrowOn() const { return onArrow.isVisible(); }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    static constexpr int pixelsPerStep = 10;

private:
    juce::ImageComponent onArrow, offArrow;
    juce::Label captionLabel, valueLabel;
    juce::TextEditor entry;
    int shownBarOffset = 0;
    PlayerLookAndFeel lookAndFeel;
    int value = 0, minimum = 0, maximum = 10;
    int spacing = 8, valueWidth = 30;
    juce::Colour backgroundColour { 0xFF446785 };
    int dragStartY = 0, valueAtDragStart = 0;
};
