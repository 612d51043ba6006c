#include "localisation/SectionShortcuts.h"

#include "localisation/KeyboardLayout.h"

juce::juce_wchar SectionShortcuts::shortcutFor (int keyCode, const std::vector<RowCharacters>& layoutRows)
{
    const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode);
    if ((upper >= '0' && upper <= '9') || upper == 'A')
        return upper;

    if (keyCode <= ' ')
        return 0;

    for (const auto& row : layoutRows)
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i] != 0 && juce::CharacterFunctions::toUpperCase (row[i]) == upper)
                return i == 9 ? '0' : (juce::juce_wchar) ('1' + i);

    return 0;
}

juce::KeyPress SectionShortcuts::sectionKeyFor (const juce::KeyPress& key) const
{
    // The key and the modifiers decide: none, Alt alone or Shift alone. With Shift the
    // key code is what the shifted row types ("!" on a US keyboard, "1" on a French one),
    // which the layout's shifted row places.
    const auto modifiers = key.getModifiers().withoutMouseButtons();
    if (modifiers != juce::ModifierKeys() && modifiers != juce::ModifierKeys (juce::ModifierKeys::altModifier)
        && modifiers != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return {};

    const int code = key.getKeyCode();
    const bool keypad = code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9;
    juce::juce_wchar shortcut = keypad ? (juce::juce_wchar) ('0' + (code - juce::KeyPress::numberPad0)) : 0;

    if (shortcut == 0)
    {
        const auto direct = shortcutFor (code, {});
        shortcut = direct != 0 ? direct : shortcutFor (code, currentLayout ? currentLayout() : std::vector<RowCharacters>());
    }

    if (shortcut == 0)
        return {};
    return juce::KeyPress ((int) shortcut, modifiers, 0);
}
