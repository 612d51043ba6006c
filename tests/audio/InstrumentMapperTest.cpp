/*
 * Builds a fresh catalogue in each test and checks its tree, in which an instrument's parent is a
 * group and the group's parent is a section. Nodes are mostly reached by passing a three-digit
 * code to findInstrument and then climbing with getParent. Where tracks matter, they are attached
 * first, refreshPresence is called next, and only then are presence, shortcuts or saved state
 * examined.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "../support/TestTrack.h"

TEST (InstrumentMapper, BuildsTheWholeCatalogue)
{
    InstrumentMapper catalogue;
    EXPECT_EQ (catalogue.getSections().size(), 10);
    EXPECT_EQ (catalogue.getGroups().size(), 24);
    EXPECT_EQ (catalogue.getColumns().size(), 4);

    int instruments = 0;
    for (auto* groupNode : catalogue.getGroups())
        instruments += (int) groupNode->getChildren().size();
    // Code 158 exists and 075 has no node, so a total of 157 fits a numbering from 001 with that
    // single gap.
    EXPECT_EQ (instruments, 157);

    juce::StringArray unnamedGroupSections;
    for (auto* groupNode : catalogue.getGroups())
        if (groupNode->getName().isEmpty())
            unnamedGroupSections.add (groupNode->getParent()->getName());
    // The names are joined in the order getGroups returns the groups, so a changed order fails
    // here as well as a group that gains or loses its name.
    EXPECT_EQ (unnamedGroupSections.joinIntoString (" "),
               "SECTION_SAXES SECTION_PERCUSSION SECTION_HARPS SECTION_KEYBOARDS SECTION_REDUCTIONS SECTION_AMBIENCE");

    for (auto* section : catalogue.getSections())
        EXPECT_TRUE ((bool) section->controlsEnabled.getValue());
}

TEST (InstrumentMapper, FindInstrumentRules)
{
    InstrumentMapper catalogue;

    struct Case
    {
        const char* code;
        const char* expected;
    };
    // A code has to match in full: 76 is not padded to 076 and, like 999 and the empty text, falls
    // back to instrument 001. Code 075 is different and gives a null pointer, so a caller cannot
    // rely on the fallback alone.
    const Case cases[] = {
        { "075", nullptr }, { "001", "INSTRUMENT_001" }, { "158", "INSTRUMENT_158" }, { "128", "INSTRUMENT_128" },
        { "999", "INSTRUMENT_001" }, { "", "INSTRUMENT_001" }, { "76", "INSTRUMENT_001" }, { "076", "INSTRUMENT_076" },
    };

    for (const auto& c : cases)
    {
        auto* node = catalogue.findInstrument (c.code);
        if (c.expected == nullptr)
        {
            EXPECT_EQ (node, nullptr) << c.code;
        }
        else
        {
            // EXPECT_EQ does not end the test, so a null node becomes an empty name here and is
            // reported as a failure instead of being dereferenced.
            EXPECT_EQ (node != nullptr ? node->getName() : juce::String(), c.expected) << c.code;
        }
    }

    auto* ambience = catalogue.findInstrument ("128")->getParent()->getParent();
    EXPECT_EQ (ambience->getName(), "SECTION_AMBIENCE");
    EXPECT_EQ (ambience->getKind(), InstrumentMapper::hiddenSection);
    EXPECT_FALSE ((bool) ambience->display.getValue());
}

TEST (InstrumentMapper, KindsFollowTheGroupLayout)
{
    InstrumentMapper catalogue;
    const std::pair<const char*, int> cases[] = {
        { "001", InstrumentMapper::instrument }, { "101", InstrumentMapper::twoColumnInstrument },
        { "157", InstrumentMapper::twoColumnInstrument }, { "047", InstrumentMapper::twoColumnInstrument },
        { "128", InstrumentMapper::instrument }, { "061", InstrumentMapper::instrument },
    };

    for (auto [code, kind] : cases)
        EXPECT_EQ (catalogue.findInstrument (code)->getKind(), kind) << code;

    EXPECT_EQ (catalogue.findInstrument ("033")->getParent()->getKind(), InstrumentMapper::group);
    EXPECT_EQ (catalogue.getSections()[0]->getKind(), InstrumentMapper::shownSection);
}

TEST (InstrumentMapper, PresenceFollowsTheAttachedTracks)
{
    InstrumentMapper catalogue;
    TestTrackList player; // tracks go before the nodes they hang on
    player.attach (*catalogue.findInstrument ("033"));
    catalogue.refreshPresence();

    // The one track hangs on 033, so presence must reach that instrument's group and section,
    // while the group of 041 and the section of 001 stay off.
    EXPECT_TRUE ((bool) catalogue.findInstrument ("033")->getParent()->presence.getValue());
    EXPECT_TRUE ((bool) catalogue.findInstrument ("033")->getParent()->getParent()->presence.getValue());
    EXPECT_FALSE ((bool) catalogue.findInstrument ("041")->getParent()->presence.getValue());
    EXPECT_FALSE ((bool) catalogue.findInstrument ("001")->getParent()->getParent()->presence.getValue());
}

TEST (InstrumentMapper, SectionShortcuts)
{
    InstrumentMapper catalogue;
    TestTrackList player; // tracks go before the nodes they hang on
    // These three instruments lie in the sections that keys 5, 3 and 1 act on, which gives each of
    // those sections a track.
    for (auto* code : { "077", "033", "003" })
        player.attach (*catalogue.findInstrument (code));
    catalogue.refreshPresence();

    auto section = [&] (const char* code) { return catalogue.findInstrument (code)->getParent()->getParent(); };
    auto press = [&] (juce::juce_wchar key, bool alt = false) { return catalogue.handleShortcut (key, alt); };

    EXPECT_TRUE (press ('5'));
    EXPECT_TRUE (section ("077")->isSolo());
    EXPECT_TRUE (press ('5'));
    EXPECT_FALSE (section ("077")->isSolo());

    press ('5');
    press ('3');
    EXPECT_TRUE (section ("033")->isSolo());
    // Key 0 clears the solo of both sections in one press. With Alt, further down, it clears the
    // mutes in the same way.
    EXPECT_TRUE (press ('0'));
    EXPECT_FALSE (section ("077")->isSolo());
    EXPECT_FALSE (section ("033")->isSolo());

    EXPECT_TRUE (press ('1', true));
    EXPECT_TRUE (section ("003")->isMute());
    EXPECT_TRUE (press ('3', true));
    EXPECT_TRUE (press ('0', true));
    EXPECT_FALSE (section ("003")->isMute());
    EXPECT_FALSE (section ("033")->isMute());

    // A and Alt+A act on the ambience section, which has no track here: it stays off.
    EXPECT_TRUE (press ('A'));
    EXPECT_TRUE (press ('a', true));

    // Other keys are not consumed.
    EXPECT_FALSE (press ('B'));
    EXPECT_FALSE (press ('&'));
    EXPECT_FALSE (section ("077")->isSolo());

    // A section whose controls are disabled ignores its shortcut.
    section ("077")->setControlsEnabled (false);
    // The key still counts as consumed although the solo does not change, so a true result does
    // not prove that anything was switched.
    EXPECT_TRUE (press ('5'));
    EXPECT_FALSE (section ("077")->isSolo());
}

TEST (InstrumentMapper, SavedStateRoundTripsExactly)
{
    InstrumentMapper catalogue;
    TestTrackList player; // tracks go before the nodes they hang on
    for (auto* code : { "077", "082", "033", "034", "003", "053", "061", "071", "128" })
        player.attach (*catalogue.findInstrument (code));
    catalogue.refreshPresence();

    // Settings are spread over a group, single instruments and a section, so the round trip covers
    // every level of the tree.
    catalogue.findInstrument ("033")->getParent()->volume = -6.0;
    catalogue.findInstrument ("077")->volume = 4.5;
    catalogue.findInstrument ("034")->setSolo (true);
    catalogue.findInstrument ("053")->getParent()->getParent()->setMute (true);
    catalogue.findInstrument ("071")->volume = -100.0;

    juce::XmlElement saved ("INSTRUMENTS_STATE");
    catalogue.saveState (saved);
    EXPECT_EQ (saved.getNumChildElements(), 10);

    // Change everything, then restore.
    for (auto* section : catalogue.getSections())
    {
        section->volume = 3.0;
        section->setMute (true);
        section->setSolo (true);
    }
    catalogue.restoreState (saved);

    juce::XmlElement restored ("INSTRUMENTS_STATE");
    catalogue.saveState (restored);
    EXPECT_EQ (restored.toString(), saved.toString());
    // The two texts would also be equal if saveState left solo out, so the nodes themselves are
    // read as well: 034 must be solo again and 033 must not have been left solo by the changes
    // above.
    EXPECT_TRUE (catalogue.findInstrument ("034")->isSolo());
    EXPECT_FALSE (catalogue.findInstrument ("033")->isSolo());
}
