#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** What the keys of the keyboard type in the current layout, asked of the X server on a
    connection of its own (JUCE keeps its own to itself). Message thread. */
class KeyboardLayout
{
public:
    /** The key codes JUCE gives the ten top-row keys, 1 to 0, in one shift level: the
        typed character, or the key's symbol for characters it cannot read (é is 0xE9). */
    using RowCharacters = std::array<juce::juce_wchar, 10>;

    /** The top row unshifted and shifted, in the current group; empty without an X server. */
    static std::vector<RowCharacters> topRow();
};
