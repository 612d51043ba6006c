/*
 * Checks the arithmetic of resizing a window by its side edges, without a window: first which edge
 * a press at a given x takes hold of, then the bounds that a drag of dx pixels gives from the
 * starting bounds.
 */
#include <gtest/gtest.h>

#include "app/EdgeResizer.h"

TEST (EdgeResizer, PressesNearTheEdgesResizeAndElsewhereDrag)
{
    // At width 990 the pairs 4/5 and 985/986 pin both borders: the left edge takes x below 5, the
    // right edge x above 985.
    const std::pair<int, EdgeResizer::Mode> cases[] = {
        { 0, EdgeResizer::leftEdge }, { 4, EdgeResizer::leftEdge }, { 5, EdgeResizer::none },
        { 495, EdgeResizer::none }, { 985, EdgeResizer::none }, { 986, EdgeResizer::rightEdge },
        { 989, EdgeResizer::rightEdge },
    };

    for (auto [x, mode] : cases)
        EXPECT_EQ (EdgeResizer::modeForPress (x, 990), mode) << x;
}

TEST (EdgeResizer, DragsKeepTheMinimumWidthAndTheOppositeEdge)
{
    const juce::Rectangle<int> start (100, 200, 990, 150);

    struct Case
    {
        EdgeResizer::Mode mode;
        int dx;
        juce::Rectangle<int> expected;
    };

    // Widths stop at 680, where 990 - 500 would give 490. For the left edge, the right side stays
    // at 100 + 990 = 1090, so x goes no further than 1090 - 680 = 410.
    const Case cases[] = {
        { EdgeResizer::rightEdge, 50, { 100, 200, 1040, 150 } },
        { EdgeResizer::rightEdge, -200, { 100, 200, 790, 150 } },
        { EdgeResizer::rightEdge, -500, { 100, 200, 680, 150 } },
        { EdgeResizer::leftEdge, -60, { 40, 200, 1050, 150 } },
        { EdgeResizer::leftEdge, 100, { 200, 200, 890, 150 } },
        // Dragging the left edge far to the right stops at 680 with the right edge fixed.
        { EdgeResizer::leftEdge, 600, { 410, 200, 680, 150 } },
        { EdgeResizer::none, 80, { 100, 200, 990, 150 } },
    };

    for (const auto& c : cases)
    {
        const auto result = EdgeResizer::boundsForDrag (c.mode, start, c.dx);
        EXPECT_EQ (result, c.expected) << c.mode << " " << c.dx;
        EXPECT_EQ (result.getHeight(), 150);
        if (c.mode == EdgeResizer::leftEdge)
        {
            EXPECT_EQ (result.getRight(), start.getRight());
        }
    }
}
