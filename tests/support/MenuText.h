#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A popup menu as text, one row per line: "[id] text", " <key>" after a row that shows
    its key, " (off)" after a disabled row,
    "---" for a separator, "## text" for a section header, "[id] <custom>" for a custom row
    without text, and each sub-menu indented below its row. */
inline void describeMenu (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.add (indent + "---");
            continue;
        }
        if (item.isSectionHeader)
        {
            lines.add (indent + "## " + item.text);
            continue;
        }
        const auto text = item.customComponent != nullptr && item.text.isEmpty() ? juce::String ("<custom>") : item.text;
        const auto shortcut = item.shortcutKeyDescription.isEmpty() ? juce::String() : " <" + item.shortcutKeyDescription + ">";
        lines.add (indent + "[" + juce::String (item.itemID) + "] " + text + shortcut + (item.isEnabled ? "" : " (off)"));
        if (item.subMenu != nullptr)
            describeMenu (*item.subMenu, lines, indent + "  ");
    }
}

inline juce::String describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    describeMenu (menu, lines);
    return lines.joinIntoString ("\n");
}
