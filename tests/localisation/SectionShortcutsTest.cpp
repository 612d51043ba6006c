#include <gtest/gtest.h>

#include "localisation/CommandTable.h"
#include "localisation/SectionShortcuts.h"
#include "transport/InstrumentPlayer.h"
#include "audio/InstrumentMapper.h"
#include "../support/KeyboardSetting.h"
#include "../support/TestTrack.h"

#include <cstdlib>

namespace
{
// The unshifted and shifted top rows of a few layouts, as key codes: JUCE gives the key's
// symbol for characters beyond ASCII (é is 0xE9, the Czech ě is the symbol 0x1EC).
const SectionShortcuts::RowCharacters usRow { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' };
const SectionShortcuts::RowCharacters frenchRow { '&', 0xE9, '"', '\'', '(', '-', 0xE8, '_', 0xE7, 0xE0 };
const SectionShortcuts::RowCharacters frenchShifted { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' };
const SectionShortcuts::RowCharacters belgianRow { '&', 0xE9, '"', '\'', '(', 0xA7, 0xE8, '!', 0xE7, 0xE0 };
const SectionShortcuts::RowCharacters czechRow { '+', 0x1EC, 0x1B9, 0x1E8, 0x1F8, 0x1BE, 0xFD, 0xE1, 0xED, 0xE9 };
const SectionShortcuts::RowCharacters usShifted { '!', '@', '#', '$', '%', '^', '&', '*', '(', ')' };
const SectionShortcuts::RowCharacters germanShifted { '!', '"', 0xA7, '$', '%', '&', '/', '(', ')', '=' };

const int none = 0, alt = juce::ModifierKeys::altModifier, shift = juce::ModifierKeys::shiftModifier,
          ctrl = juce::ModifierKeys::ctrlModifier;

/** Switches the spotlight off at the end of a test, even one that stops early. */
struct SpotlightOff
{
    ~SpotlightOff() { InstrumentMapper::getInstance()->getSpotlight().clear(); }
};
} // namespace

TEST (SectionShortcuts, TheTopRowCountsByPositionInEveryLayout)
{
    const std::vector<SectionShortcuts::RowCharacters> french { frenchRow, frenchShifted };

    struct Case
    {
        int keyCode;
        std::vector<SectionShortcuts::RowCharacters> layout;
        juce::juce_wchar expected;
    };
    const Case cases[] = {
        { '1', { usRow }, '1' },
        { '0', { usRow }, '0' },
        { 'a', { usRow }, 'A' },
        { 'A', french, 'A' },
        { '&', french, '1' },
        { 0xE9, french, '2' },
        { '"', french, '3' },
        { '(', french, '5' },
        { 0xE7, french, '9' },
        { 0xE0, french, '0' },
        { 0xA7, { belgianRow }, '6' },
        { '!', { belgianRow }, '8' },
        { 0x1EC, { czechRow }, '2' },
        { 0xE9, { czechRow }, '0' },
        { '!', { usRow, usShifted }, '1' }, // Shift+1 on a US keyboard
        { '@', { usRow, usShifted }, '2' },
        { ')', { usRow, usShifted }, '0' },
        { '=', { usRow, germanShifted }, '0' }, // Shift+0 on a German keyboard
        { 0xA7, { usRow, germanShifted }, '3' },
        { 'b', french, 0 },
        { '&', { usRow }, 0 }, // not a top-row key on a US keyboard
        { ' ', french, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SectionShortcuts::shortcutFor (c.keyCode, c.layout), c.expected) << c.keyCode;
}

TEST (SectionShortcuts, KeysActOnTheCatalogueWithNoModifierOrAltOnly)
{
    auto* catalogue = InstrumentMapper::getInstance();
    TestTrackList tracks;
    tracks.attach (*catalogue->findInstrument ("077"));
    catalogue->refreshPresence();
    auto* strings = catalogue->findInstrument ("077")->getParent()->getParent();

    // Through the command table, as every window hands its keys over; the player binds them.
    InstrumentPlayer::getInstance();
    auto& keys = *CommandTable::getInstance();
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5'), nullptr));
    EXPECT_TRUE (strings->isSolo());
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress (juce::KeyPress::numberPad0), nullptr));
    EXPECT_FALSE (strings->isSolo());

    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5', juce::ModifierKeys::altModifier, 0), nullptr));
    EXPECT_TRUE (strings->isMute());
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('0', juce::ModifierKeys::altModifier, 0), nullptr));
    EXPECT_FALSE (strings->isMute());

    // Shift alone spotlights (below); with Ctrl or Alt it is no section key.
    for (int modifiers : { (int) juce::ModifierKeys::ctrlModifier,
                           (int) juce::ModifierKeys::ctrlModifier | (int) juce::ModifierKeys::shiftModifier,
                           (int) juce::ModifierKeys::altModifier | (int) juce::ModifierKeys::shiftModifier })
        EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('5', modifiers, 0), nullptr)) << modifiers;
    EXPECT_FALSE (strings->isSolo());
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('x'), nullptr));
}

// The section key of a press keeps its modifiers: none, Alt alone or Shift alone; a
// shifted press is placed by what the layout's shifted row types.
TEST (SectionShortcuts, APressKeepsNoModifierAltOrShiftAlone)
{
    const std::vector<SectionShortcuts::RowCharacters> us { usRow, usShifted }, french { frenchRow, frenchShifted },
        german { usRow, germanShifted };
    struct Case
    {
        const char* description;
        const std::vector<SectionShortcuts::RowCharacters>* layout;
        int keyCode, modifiers;
        juce::KeyPress expected;
    };
    const Case cases[] = {
        { "US 1", &us, '1', none, juce::KeyPress ('1') },
        { "US Alt+1", &us, '1', alt, juce::KeyPress ('1', alt, 0) },
        { "US Shift+1 types !", &us, '!', shift, juce::KeyPress ('1', shift, 0) },
        { "US Shift+0 types )", &us, ')', shift, juce::KeyPress ('0', shift, 0) },
        { "Shift+A", &us, 'A', shift, juce::KeyPress ('A', shift, 0) },
        { "French Shift+& types 1", &french, '1', shift, juce::KeyPress ('1', shift, 0) },
        { "French Shift+( types 5", &french, '5', shift, juce::KeyPress ('5', shift, 0) },
        { "German Shift+0 types =", &german, '=', shift, juce::KeyPress ('0', shift, 0) },
        { "Shift on the keypad", &us, juce::KeyPress::numberPad4, shift, juce::KeyPress ('4', shift, 0) },
        { "Ctrl+Shift", &us, '!', ctrl | shift, {} },
        { "Alt+Shift", &french, '1', alt | shift, {} },
        { "Ctrl", &us, '1', ctrl, {} },
        { "Shift with a key off the row", &us, '?', shift, {} },
        { "Shift+B", &us, 'B', shift, {} },
    };

    for (const auto& c : cases)
    {
        SectionShortcuts shortcuts;
        shortcuts.currentLayout = [layout = *c.layout] { return layout; };
        const auto found = shortcuts.sectionKeyFor (juce::KeyPress (c.keyCode, juce::ModifierKeys (c.modifiers), 0));
        EXPECT_EQ (found.isValid(), c.expected.isValid()) << c.description;
        if (c.expected.isValid())
        {
            EXPECT_EQ (found.getKeyCode(), c.expected.getKeyCode()) << c.description;
            EXPECT_EQ (found.getModifiers(), c.expected.getModifiers()) << c.description;
        }
    }
}

// Shift with a top-row key spotlights that position's section through the command table,
// and the same key again turns the spotlight off; solos and mutes stay as they were.
TEST (SectionShortcuts, ShiftSpotlightsTheSectionOfTheKeysPosition)
{
    using namespace KeyboardSetting;
    auto* catalogue = InstrumentMapper::getInstance();
    TestTrackList tracks;
    for (auto* code : { "003", "042", "077", "128" })
        tracks.attach (*catalogue->findInstrument (code));
    catalogue->refreshPresence();
    auto& spotlight = catalogue->getSpotlight();
    SpotlightOff off;
    spotlight.clear();

    InstrumentPlayer::getInstance();
    auto& keys = *CommandTable::getInstance();
    const std::vector<Row> germanLayout { usRow, germanShifted };

    struct Case
    {
        const char* description;
        const std::vector<Row>* layout;
        int keyCode;
        const char* section;
    };
    const Case cases[] = {
        { "US Shift+1", &us, '!', "SECTION_WOODWINDS" },
        { "US Shift+3", &us, '#', "SECTION_BRASSES" },
        { "US Shift+5", &us, '%', "SECTION_STRINGS" },
        { "US Shift+A", &us, 'A', "SECTION_AMBIENCE" },
        { "French Shift+&", &french, '1', "SECTION_WOODWINDS" },
        { "French Shift+\"", &french, '3', "SECTION_BRASSES" },
        { "French Shift+(", &french, '5', "SECTION_STRINGS" },
        { "German Shift+5", &germanLayout, '%', "SECTION_STRINGS" },
    };

    for (const auto& c : cases)
    {
        Scope setting (Captions::english, *c.layout);
        auto* section = catalogue->findNode (c.section);
        ASSERT_NE (section, nullptr) << c.section;

        EXPECT_TRUE (keys.keyPressed (key (c.keyCode, shift), nullptr)) << c.description;
        keys.keyStateChanged (false, nullptr);
        EXPECT_EQ (spotlight.getNode(), section) << c.description;

        EXPECT_TRUE (keys.keyPressed (key (c.keyCode, shift), nullptr)) << c.description;
        keys.keyStateChanged (false, nullptr);
        EXPECT_FALSE (spotlight.isOn()) << c.description;

        for (auto* node : catalogue->getSections())
        {
            EXPECT_FALSE (node->isSolo()) << c.description << " " << node->getName();
            EXPECT_FALSE (node->isMute()) << c.description << " " << node->getName();
        }
    }

    // Another section's key moves the spotlight over.
    {
        Scope setting (Captions::english, us);
        keys.keyPressed (key ('#', shift), nullptr);
        keys.keyStateChanged (false, nullptr);
        keys.keyPressed (key ('!', shift), nullptr);
        keys.keyStateChanged (false, nullptr);
        EXPECT_EQ (spotlight.getNode(), catalogue->findNode ("SECTION_WOODWINDS"));
        spotlight.clear();
    }

    // A section without a track takes no spotlight (the saxophones, Shift+2).
    {
        Scope setting (Captions::english, us);
        keys.keyPressed (key ('@', shift), nullptr);
        keys.keyStateChanged (false, nullptr);
        EXPECT_FALSE (spotlight.isOn());
    }

    // Shift+0 has no command: on a German keyboard it types "=", and the press goes on
    // to whatever "=" with Shift is given, as it did before Shift counted here. Ctrl+Shift
    // and that key still speed up.
    {
        Scope setting (Captions::english, germanLayout);
        auto* mappings = keys.getCommandManager().getKeyMappings();
        EXPECT_EQ (mappings->findCommandForKeyPress (key ('0', shift)), 0);
        const auto equalsCommand = mappings->findCommandForKeyPress (key ('=', shift));
        const bool equalsRuns = equalsCommand != 0 && keys.canRun ((CommandTable::Id) equalsCommand);
        EXPECT_EQ (keys.keyPressed (key ('=', shift), nullptr), equalsRuns);
        keys.keyStateChanged (false, nullptr);
        EXPECT_FALSE (spotlight.isOn());
        for (auto* node : catalogue->getSections())
            EXPECT_FALSE (node->isSolo()) << node->getName();

        int owner = 0, speedUps = 0;
        keys.bind (CommandTable::speedUp, &owner, [&speedUps] { ++speedUps; });
        EXPECT_TRUE (keys.keyPressed (key ('=', ctrl | shift), nullptr));
        keys.unbind (&owner);
        EXPECT_EQ (speedUps, 1);
        EXPECT_FALSE (spotlight.isOn());
    }
}

// On a real X display with a French layout (tests/e2e/french-section-keys.sh sets it up):
// the keys are pressed with xdotool by their French names, go through the window system
// and JUCE as a user's would, and act on the sections of the top row's positions.
TEST (SectionShortcutsOnScreen, TheFrenchTopRowActsOnTheSections)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display with a French layout";

    auto* catalogue = InstrumentMapper::getInstance();
    TestTrackList tracks;
    tracks.attach (*catalogue->findInstrument ("003"));
    tracks.attach (*catalogue->findInstrument ("077"));
    catalogue->refreshPresence();
    auto* woodwinds = catalogue->findInstrument ("003")->getParent()->getParent();
    auto* strings = catalogue->findInstrument ("077")->getParent()->getParent();

    InstrumentPlayer::getInstance();
    auto& keys = *CommandTable::getInstance();
    juce::DocumentWindow window ("Section keys", juce::Colours::grey, 0, true);
    window.setSize (300, 200);
    window.setWantsKeyboardFocus (true);
    window.addKeyListener (&keys);
    window.setVisible (true);
    window.toFront (true);

    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (400); };

    pump();
    window.grabKeyboardFocus();
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) window.getPeer()->getNativeHandle());
    auto press = [&] (const char* keys) {
        const auto command = "xdotool windowfocus --sync " + id + " key --clearmodifiers " + keys;
        ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
        pump();
    };

    press ("parenleft"); // the fifth key of the top row: the strings
    EXPECT_TRUE (strings->isSolo());
    press ("ampersand"); // the first: the woodwinds
    EXPECT_TRUE (woodwinds->isSolo());
    press ("agrave"); // the tenth, 0: every solo off
    EXPECT_FALSE (strings->isSolo());
    EXPECT_FALSE (woodwinds->isSolo());
    press ("alt+parenleft"); // Alt mutes
    EXPECT_TRUE (strings->isMute());
    press ("alt+agrave");
    EXPECT_FALSE (strings->isMute());
    press ("eacute"); // the second: the saxophones, with no track here, stay off
    EXPECT_FALSE (strings->isSolo());

    window.removeFromDesktop();
}
