#pragma once

#include "localisation/Captions.h"
#include "localisation/CommandTable.h"

#include <functional>
#include <vector>

/** Keyboard layouts as the window system gives the top row (unshifted, then shifted), and
    a scope that sets the interface's language and the command table's layout for a test and
    puts both back. */
namespace KeyboardSetting
{
using Row = SectionShortcuts::RowCharacters;
inline const std::vector<Row> french { Row { '&', 0xE9, '"', '\'', '(', '-', 0xE8, '_', 0xE7, 0xE0 },
                                       Row { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' } };
inline const std::vector<Row> us { Row { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' },
                                   Row { '!', '@', '#', '$', '%', '^', '&', '*', '(', ')' } };

struct Scope
{
    Scope (int language, const std::vector<Row>& layout)
        : commands (*CommandTable::getInstance()), layoutBefore (commands.getSectionShortcuts().currentLayout)
    {
        Captions::setCurrentLanguage (language);
        Captions::load();
        commands.getSectionShortcuts().currentLayout = [layout] { return layout; };
    }
    ~Scope()
    {
        commands.getSectionShortcuts().currentLayout = layoutBefore;
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
    }
    CommandTable& commands;
    std::function<std::vector<Row>()> layoutBefore;
};

inline juce::KeyPress key (int code, int modifiers = 0) { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }
} // namespace KeyboardSetting
