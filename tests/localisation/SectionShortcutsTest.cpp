#include <gtest/gtest.h>

#include "localisation/CommandTable.h"
#include "localisation/SectionShortcuts.h"
#include "transport/InstrumentPlayer.h"
#include "audio/InstrumentMapper.h"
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

    for (int modifiers : { (int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::shiftModifier,
                           (int) juce::ModifierKeys::altModifier | (int) juce::ModifierKeys::shiftModifier })
        EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('5', modifiers, 0), nullptr)) << modifiers;
    EXPECT_FALSE (strings->isSolo());
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('x'), nullptr));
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
