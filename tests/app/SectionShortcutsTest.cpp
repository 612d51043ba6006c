/*
 * These tests check how the top digit row and the number pad turn into section shortcuts, first as
 * a plain mapping and then through key presses. The mapping takes a key code with the rows of a
 * layout and gives the digit of the key's position, an upper-case letter, or 0 for a key that is
 * no shortcut. The key presses act on the shared InstrumentMapper catalogue, so a track has to be
 * attached and the presence refreshed before a solo or mute can hold.
 */
#include <gtest/gtest.h>

#include "app/SectionShortcuts.h"
#include "audio/InstrumentMapper.h"
#include "../support/TestTrack.h"

namespace
{
// The unshifted and shifted top rows of a few layouts, as the X server gives them.
const SectionShortcuts::RowCharacters usRow { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' };
const SectionShortcuts::RowCharacters frenchRow { '&', 0xE9, '"', '\'', '(', '-', 0xE8, '_', 0xE7, 0xE0 };
const SectionShortcuts::RowCharacters frenchShifted { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' };
const SectionShortcuts::RowCharacters belgianRow { '&', 0xE9, '"', '\'', '(', 0xA7, 0xE8, '!', 0xE7, 0xE0 };
const SectionShortcuts::RowCharacters czechRow { '+', 0x11B, 0x161, 0x10D, 0x159, 0x17E, 0xFD, 0xE1, 0xED, 0xE9 };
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
    // The place in the row gives the digit, not the character: 0xE9 is the second key of the
    // French row and so '2', but the tenth of the Czech row and so '0'.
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
        { 0x11B, { czechRow }, '2' },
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
    // Two steps up from the instrument, past its group, is the section that key 5 switches.
    auto* strings = catalogue->findInstrument ("077")->getParent()->getParent();

    SectionShortcuts keys;
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5'), nullptr));
    EXPECT_TRUE (strings->isSolo());
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress (juce::KeyPress::numberPad0), nullptr));
    EXPECT_FALSE (strings->isSolo());

    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('5', juce::ModifierKeys::altModifier, 0), nullptr));
    EXPECT_TRUE (strings->isMute());
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('0', juce::ModifierKeys::altModifier, 0), nullptr));
    EXPECT_FALSE (strings->isMute());

    // Alt counts only when held alone, so Alt with Shift is refused as well. The solo check after
    // the loop shows that a refused key also changed nothing.
    for (int modifiers : { (int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::shiftModifier,
                           (int) juce::ModifierKeys::altModifier | (int) juce::ModifierKeys::shiftModifier })
        EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('5', modifiers, 0), nullptr)) << modifiers;
    EXPECT_FALSE (strings->isSolo());
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('x'), nullptr));
}
