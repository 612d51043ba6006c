/*
 * Turns a press position into a resize mode, then a drag distance into new window bounds, keeping
 * no state between the two.
 */
#include "app/EdgeResizer.h"

EdgeResizer::Mode EdgeResizer::modeForPress (int x, int width) noexcept
{
    if (x > width - edgeWidth)
        return rightEdge;
    if (x < edgeWidth)
        return leftEdge;
    return none;
}

juce::Rectangle<int> EdgeResizer::boundsForDrag (Mode mode, juce::Rectangle<int> boundsAtPress, int dx) noexcept
{
    if (mode == none)
        return boundsAtPress;

    const int travel = mode == leftEdge ? -dx : dx;
    const int newWidth = juce::jmax (boundsAtPress.getWidth() + travel, minimumWidth);

    if (mode == rightEdge)
        return boundsAtPress.withWidth (newWidth);

    // From left 100 and width 700, a left-edge drag of +50 asks for 650, is raised to 680, and
    // puts the left edge at 800 - 680 = 120.
    return boundsAtPress.withLeft (boundsAtPress.getRight() - newWidth);
}
