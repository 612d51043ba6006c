#pragma once

#include <juce_graphics/juce_graphics.h>

/** The player window's own moving and horizontal resizing: a press within 5 pixels of
    the left or right edge resizes, anywhere else drags the window. The width never goes
    below minimumWidth; resizing at the left edge keeps the right edge where it was.
    Positions in pixels, message thread. */
class EdgeResizer
{
public:
    enum Mode { none = 0, leftEdge = 1, rightEdge = 2 };

    static constexpr int edgeWidth = 5;
    static constexpr int minimumWidth = 680;

    /** The mode a press at x (component coordinates) starts, for a window width. */
    static Mode modeForPress (int x, int width) noexcept;

    /** Whether the pointer at x shows the left-right resize cursor. */
    static bool isOverEdge (int x, int width) noexcept { return modeForPress (x, width) != none; }

    /** The window bounds after a horizontal screen travel of dx since the press, given
        the bounds at the press. */
    static juce::Rectangle<int> boundsForDrag (Mode mode, juce::Rectangle<int> boundsAtPress, int dx) noexcept;
};
