#pragma once

#include <vector>

/** The controls of the loop range (the range slider and the FROM and TO fields) act as
    one: hovering any of them highlights all three, and switching the loop on or off
    enables or disables all three. Each registers itself when built. Message thread. */
class LinkedComponents
{
public:
    LinkedComponents();
    virtual ~LinkedComponents();

    virtual void highlight() = 0;
    virtual void unhighlight() = 0;
    virtual void setLinkedEnabled (bool enabled) = 0;

    /** Highlights every registered control, when a piece is open. */
    static void highlightAll();
    static void unhighlightAll();
    static void setAllEnabled (bool enabled);

    static const std::vector<LinkedComponents*>& registry();

    /** Whether a piece is open; the piece loader keeps it up to date. */
    static bool isPieceOpen() noexcept;
    static void setPieceOpen (bool open) noexcept;
};
