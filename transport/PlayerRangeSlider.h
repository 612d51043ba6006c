#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "transport/LinkedComponents.h"

#include <functional>

/** The loop range: a two-thumb slider whose values are proportions of the piece. The loop
    is on exactly while the slider is enabled. Presses count only near a thumb and near the
    top, so the position slider underneath stays reachable; a double click switches the
    loop when a piece is open.

    Every change of the values, of the enabled state or of the press state is announced
    through onLoopChanged, which the player uses to hand the loop to its engine.
*/
class PlayerRangeSlider : public juce::Slider,
                          public juce::ChangeBroadcaster,
                          public LinkedComponents
{
public:
    PlayerRangeSlider();

    void highlight() override;
    void unhighlight() override;
    void setLinkedEnabled (bool enabled) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void valueChanged() override;

    /** Whether a press at x, y (slider coordinates) reaches the slider. */
    bool acceptsPressAt (int x, int y) const;

    /** Whether a press on a thumb is being held. */
    bool isPressed() const noexcept { return pressed; }

    /** Called after the values, the enabled state or the press state changed. */
    std::function<void()> onLoopChanged;

    static constexpr int thumbReach = 19;
    static constexpr int topReach = 16;

private:
    void updateColour();
    void announce();

    bool highlighted = false, pressed = false;
};
