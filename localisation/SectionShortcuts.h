#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "localisation/KeyboardLayout.h"

#include <functional>

/** Where the section keys are: the top-row keys 1 to 0 and A solo a section (0 clears
    every solo), with Alt mute it (Alt+0 clears every mute), and with Shift spotlight it.

    The top row is matched by position, not by the character it types: on a French
    keyboard it types & é " ' ( - è _ ç à, on a Czech one + ě š č ř ž ý á í é. The window
    system is asked which characters the row's keys give in the current layout, with and
    without Shift; keypad digits and the digits themselves always count. Message thread.
*/
class SectionShortcuts
{
public:
    /** The section key a key press stands for, as the digit ('1' to '9', '0') or 'A' with
        the press's modifiers; an invalid key press when it is none (modifiers other than
        none, Alt alone or Shift alone, or a key off the top row). */
    juce::KeyPress sectionKeyFor (const juce::KeyPress& key) const;

    using RowCharacters = KeyboardLayout::RowCharacters;

    /** The top row of the current layout, unshifted and shifted: the window system's
        unless replaced (tests give a layout of their own). */
    std::function<std::vector<RowCharacters>()> currentLayout = [] { return KeyboardLayout::topRow(); };

    /** '1' to '9', '0' or 'A' for a key code, given the rows of the current layout; 0 when
        the key is none of them. */
    static juce::juce_wchar shortcutFor (int keyCode, const std::vector<RowCharacters>& layoutRows);
};
