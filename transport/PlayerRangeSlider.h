#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "transport/LinkedComponents.h"

#include <atomic>

/** The loop range: a two-thumb slider whose values are proportions of the piece. The loop
    is on exactly while the slider is enabled. Presses count only near a thumb and near the
    top, so the position slider underneath stays reachable; a double click switches the
    loop when a piece is open.

    The audio thread reads the two values, the enabled state and whether the slider is
    pressed through atomic mirrors, which every change on the message thread refreshes.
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

    /** Copies the values, the enabled state and the press state for the audio thread. */
    void refreshMirrors();

    double lowerForAudio() const noexcept { return lowerMirror.load (std::memory_order_relaxed); }
    double upperForAudio() const noexcept { return upperMirror.load (std::memory_order_relaxed); }
    bool enabledForAudio() const noexcept { return enabledMirror.load (std::memory_order_relaxed); }
    bool pressedForAudio() const noexcept { return pressedMirror.load (std::memory_order_relaxed); }

    static constexpr int thumbReach = 19;
    static constexpr int topReach = 16;

private:
    void updateColour();

    bool highlighted = false, pressed = false;
    std::atomic<double> lowerMirror { 0.0 }, upperMirror { 1.0 };
    std::atomic<bool> enabledMirror { false }, pressedMirror { false };
};
