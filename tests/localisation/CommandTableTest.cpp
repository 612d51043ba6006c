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

namespace
{
/** Whether JUCE's X11 peer can give a key press this key code (handleKeyPressEvent in
    juce_linux_XWindowSystem.cpp): a typed character (or, when that is a control character,
    the key's symbol); Tab, Return, Escape and Backspace; the arrows, the page keys, Home,
    End, Insert and Delete; F1 to F35. The keypad comes as the main keyboard's keys (its
    minus as the symbol "hyphen", 0xAD), never as the numberPad codes, and no media key
    (playKey, stopKey, ...) ever comes. */
bool x11Delivers (int code)
{
    using K = juce::KeyPress;
    for (int special : { K::tabKey, K::returnKey, K::escapeKey, K::backspaceKey, K::leftKey, K::rightKey, K::upKey, K::downKey,
                         K::pageUpKey, K::pageDownKey, K::homeKey, K::endKey, K::insertKey, K::deleteKey })
        if (code == special)
            return true;
    if (code >= K::F1Key && code <= K::F35Key)
        return true;
    constexpr int extendedCode = 0x10000000;
    return code >= ' ' && (code & extendedCode) == 0;
}
} // namespace

// The table lists only keys that can be typed: a key the window system never gives could
// not run its command, and the key list would offer it all the same.
TEST (CommandTable, EveryKeyCanBeTypedOnX11)
{
    for (const auto& command : CommandTable::commands())
        for (const auto& k : command.keys)
            EXPECT_TRUE (x11Delivers (k.getKeyCode())) << command.captionKey << ": " << k.getTextDescription() << " (code 0x"
                                                       << juce::String::toHexString (k.getKeyCode()) << ")";

    // The predicate itself: what the peer gives, and what it does not.
    EXPECT_TRUE (x11Delivers (juce::KeyPress::spaceKey));
    EXPECT_TRUE (x11Delivers (0xAD));
    EXPECT_TRUE (x11Delivers (0xE9));
    EXPECT_TRUE (x11Delivers (juce::KeyPress::F4Key));
    for (int never : { juce::KeyPress::playKey, juce::KeyPress::stopKey, juce::KeyPress::numberPadAdd,
                       juce::KeyPress::numberPadSubtract, juce::KeyPress::numberPad5 })
        EXPECT_FALSE (x11Delivers (never)) << never;
}

// "=" and "+" step to the previous bookmark however the layout types them, as the X11 peer
// hands them over: the keypad's plus, Shift+= on a US or French keyboard, the "+" key and
// Shift+0 ("=") on a German one; "-" and the keypad's minus step to the next. A top-row
// key still counts for its section first.
TEST (CommandTable, TheBookmarkStepsAnswerEveryWayTheirCharactersAreTyped)
{
    const std::vector<Row> german { Row { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' },
                                    Row { '!', '"', 0xA7, '$', '%', '&', '/', '(', ')', '=' } };
    const int shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const std::vector<Row>* layout;
        juce::KeyPress pressed;
        const char* what;
        CommandTable::Id expected;
    };
    const Case cases[] = {
        { &us, key ('='), "=", CommandTable::previousBookmark },
        { &us, key ('+', shift), "Shift+= on a US keyboard", CommandTable::previousBookmark },
        { &us, key ('+'), "the keypad's plus", CommandTable::previousBookmark },
        { &french, key ('+', shift), "Shift+= on a French keyboard", CommandTable::previousBookmark },
        { &german, key ('+'), "the plus key of a German keyboard", CommandTable::previousBookmark },
        { &german, key ('=', shift), "Shift+0 on a German keyboard", CommandTable::previousBookmark },
        { &us, key ('-'), "-", CommandTable::nextBookmark },
        { &us, key (0xAD), "the keypad's minus", CommandTable::nextBookmark },
        { &french, key (0xAD), "the keypad's minus on a French keyboard", CommandTable::nextBookmark },
        { &german, key ('&', shift), "Shift+6 on a German keyboard (\"&\")", (CommandTable::Id) (CommandTable::spotlightSection1 + 5) },
    };

    auto& commands = *CommandTable::getInstance();
    int owner = 0;
    std::vector<CommandTable::Id> ran;
    for (auto id : { CommandTable::previousBookmark, CommandTable::nextBookmark, (CommandTable::Id) (CommandTable::spotlightSection1 + 5) })
        commands.bind (id, &owner, [&ran, id] { ran.push_back (id); });
    for (const auto& c : cases)
    {
        Scope setting (Captions::english, *c.layout);
        ran.clear();
        EXPECT_TRUE (commands.keyPressed (c.pressed, nullptr)) << c.what;
        commands.keyStateChanged (false, nullptr);
        EXPECT_EQ (ran, std::vector<CommandTable::Id> { c.expected }) << c.what;
    }
    commands.unbind (&owner);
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
