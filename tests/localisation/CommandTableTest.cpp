#include <gtest/gtest.h>

#include "localisation/CommandTable.h"
#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"
#include "../support/KeyboardSetting.h"

#include <map>

using namespace KeyboardSetting;

// One key, one command; and every command is named in both languages (a caption key that
// is missing would show as the key itself).
TEST (CommandTable, EveryKeyGivesOneCommandAndEveryCommandIsNamedInBothLanguages)
{
    std::map<juce::String, juce::CommandID> owners;
    for (const auto& command : CommandTable::commands())
    {
        EXPECT_FALSE (command.keys.isEmpty()) << command.captionKey;
        for (const auto& k : command.keys)
        {
            const auto description = k.getTextDescription();
            const auto [where, fresh] = owners.emplace (description, command.id);
            EXPECT_TRUE (fresh) << description << " is given to " << where->second << " and " << command.id;
        }
    }

    for (int language : { Captions::english, Captions::french })
    {
        Scope setting (language, us);
        for (const auto& command : CommandTable::commands())
        {
            for (const char* captionKey : { command.captionKey, command.groupKey })
                EXPECT_TRUE (Captions::contains (captionKey)) << captionKey;
            const auto name = CommandTable::nameOf (command);
            EXPECT_FALSE (name.contains ("%s") || name.contains ("KEY_") || name.contains ("SECTION_")) << name;
        }
    }

    // The section commands act on the catalogue's sections of their keys, in its order.
    for (int i = 0; i < 10; ++i)
        for (auto first : { CommandTable::soloSection1, CommandTable::muteSection1, CommandTable::spotlightSection1 })
            EXPECT_EQ (juce::String (CommandTable::find (first + i)->sectionKey), InstrumentMapper::shortcutSections()[i]) << i;

    // The JUCE manager holds every command of the table, with its keys.
    auto& manager = CommandTable::getInstance()->getCommandManager();
    EXPECT_EQ (manager.getNumCommands(), (int) CommandTable::commands().size());
    EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (key ('n', juce::ModifierKeys::commandModifier)),
               CommandTable::newBookmark);
}

// A key runs its command only while one is bound and able to run; otherwise it is left to
// whatever else takes it. Bindings belong to their owners.
TEST (CommandTable, BoundCommandsRunAndTheOthersLeaveTheirKeys)
{
    auto& commands = *CommandTable::getInstance();
    int ownerA = 0, ownerB = 0;
    int runs = 0;
    bool active = false;
    const auto f1 = key (juce::KeyPress::F1Key);
    // Each key pressed and let go.
    auto press = [&commands] (const juce::KeyPress& k) {
        const bool taken = commands.keyPressed (k, nullptr);
        commands.keyStateChanged (false, nullptr);
        return taken;
    };

    commands.bind (CommandTable::keyList, &ownerA, [&] { ++runs; }, [&] { return active; });
    EXPECT_FALSE (press (f1));
    EXPECT_EQ (runs, 0);
    active = true;
    EXPECT_TRUE (press (f1));
    EXPECT_TRUE (press (key ('?', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (runs, 2);

    // A mouse button held while the key goes down changes nothing.
    EXPECT_TRUE (press (key (juce::KeyPress::F1Key, juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (runs, 3);

    // A later binding acts instead of the earlier, which comes back when the later one
    // goes (a second player made and deleted while the first lives); an owner's unbind
    // leaves the others' alone.
    int otherRuns = 0;
    commands.bind (CommandTable::keyList, &ownerB, [&] { ++otherRuns; });
    EXPECT_TRUE (press (f1));
    EXPECT_EQ (otherRuns, 1);
    commands.unbind (&ownerB);
    EXPECT_TRUE (press (f1));
    EXPECT_EQ (runs, 4);
    commands.bind (CommandTable::keyList, &ownerB, [&] { ++otherRuns; });
    commands.unbind (&ownerA);
    EXPECT_TRUE (press (f1));
    EXPECT_EQ (otherRuns, 2);
    EXPECT_EQ (runs, 4);
    commands.unbind (&ownerB);
    EXPECT_FALSE (press (f1));
    EXPECT_FALSE (commands.invoke (CommandTable::keyList));

    // A key held down repeats only the commands that step: F1 opens the list once; the
    // volume steps with every repeat.
    commands.bind (CommandTable::keyList, &ownerA, [&] { ++runs; });
    int steps = 0;
    commands.bind (CommandTable::volumeUp, &ownerA, [&] { ++steps; });
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (commands.keyPressed (f1, nullptr));
        EXPECT_TRUE (commands.keyPressed (key (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier), nullptr));
    }
    EXPECT_EQ (runs, 5);
    EXPECT_EQ (steps, 3);
    commands.keyStateChanged (false, nullptr);
    EXPECT_TRUE (press (f1));
    EXPECT_EQ (runs, 6);
    commands.unbind (&ownerA);

    // Keys in no row of the table.
    EXPECT_FALSE (press (key ('q')));
    EXPECT_FALSE (press (key ('l', juce::ModifierKeys::altModifier)));
}

// Keys as the menus and the key list show them, in the interface's language; the section
// keys as the user's layout types them.
TEST (CommandTable, KeysAreDescribedInTheLanguageAndLayout)
{
    struct Case
    {
        int language;
        const std::vector<Row>* layout;
        juce::KeyPress pressed;
        const char* expected;
    };
    const int ctrl = juce::ModifierKeys::commandModifier, alt = juce::ModifierKeys::altModifier,
              shift = juce::ModifierKeys::shiftModifier;
    const Case cases[] = {
        { Captions::english, &us, key ('n', ctrl), "Ctrl+N" },
        { Captions::english, &us, key (juce::KeyPress::backspaceKey, ctrl | shift), "Ctrl+Shift+Backspace" },
        { Captions::french, &us, key (juce::KeyPress::backspaceKey, ctrl | shift), "Ctrl+Maj+Retour arrière" },
        { Captions::french, &us, key (juce::KeyPress::rightKey, alt | shift), "Alt+Maj+\xe2\x86\x92" },
        { Captions::english, &us, key (juce::KeyPress::spaceKey), "Space" },
        { Captions::french, &us, key (juce::KeyPress::spaceKey), "Espace" },
        { Captions::english, &us, key ('?', shift), "?" },
        { Captions::english, &us, key (juce::KeyPress::F1Key), "F1" },
        { Captions::english, &us, key (juce::KeyPress::numberPadSubtract), "Keypad -" },
        { Captions::french, &us, key (0xAD), "- (pav\xc3\xa9 num.)" },
        { Captions::english, &us, key ('6'), "6" },
        { Captions::english, &french, key ('6'), "-" },
        { Captions::english, &french, key ('2', alt), "Alt+\xc3\xa9" },
        { Captions::english, &french, key ('0'), "\xc3\xa0" },
        { Captions::english, &french, key ('A'), "A" },
        { Captions::english, &us, key ('6', shift), "Shift+6" },
        { Captions::french, &french, key ('6', shift), "Maj+-" },
        { Captions::english, &french, key ('2', shift), "Shift+\xc3\xa9" },
        { Captions::english, &us, key ('A', shift), "Shift+A" },
    };
    for (const auto& c : cases)
    {
        Scope setting (c.language, *c.layout);
        EXPECT_EQ (setting.commands.describe (c.pressed), juce::String::fromUTF8 (c.expected)) << c.expected;
    }
}
