/*
 * Keeps one list of the live controls, joined in the constructor and left in the destructor, and
 * passes highlight, unhighlight and enable calls on to each of them, with a flag for an open piece
 * that holds back highlighting only.
 */
#include "transport/LinkedComponents.h"

#include <algorithm>

namespace
{
std::vector<LinkedComponents*>& members()
{
    static std::vector<LinkedComponents*> list;
    return list;
}
} // namespace

LinkedComponents::LinkedComponents()
{
    members().push_back (this);
}

LinkedComponents::~LinkedComponents()
{
    auto& list = members();
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
}

const std::vector<LinkedComponents*>& LinkedComponents::registry()
{
    return members();
}

void LinkedComponents::highlightAll()
{
    if (isPieceOpen())
        for (auto* member : members())
            member->highlight();
}

void LinkedComponents::unhighlightAll()
{
    // Does not ask whether a piece is open, so a highlight shown before the piece closed can still
    // be cleared.
    for (auto* member : members())
        member->unhighlight();
}

void LinkedComponents::setAllEnabled (bool enabled)
{
    // A copy: enabling can make a member reach the registry again.
    const auto list = members();
    for (auto* member : list)
        member->setLinkedEnabled (enabled);
}

namespace
{
bool& pieceOpenFlag() noexcept
{
    static bool open = false;
    return open;
}
} // namespace

bool LinkedComponents::isPieceOpen() noexcept
{
    return pieceOpenFlag();
}

void LinkedComponents::setPieceOpen (bool open) noexcept
{
    pieceOpenFlag() = open;
}
