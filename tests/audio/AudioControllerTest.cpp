/*
 * These tests check the mixer tree of sections, groups, instruments and tracks: how volume, mute
 * and solo set a track's gain, how state goes to XML and back, and how meter levels travel up.
 * Each test builds its own catalogue, hangs test tracks on a few instruments and refreshes the
 * presence, because nodes without tracks behave differently. Changes are made on named nodes, and
 * the result is mostly read as the effective gain of a track at the bottom of the tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/InstrumentMapper.h"
#include "../support/TestTrack.h"

namespace
{
// The whole catalogue with tracks on a few instruments, as after opening a piece.
struct Orchestra
{
    InstrumentMapper catalogue;
    TestTrackList player; // tracks go before the nodes they hang on

    explicit Orchestra (std::initializer_list<const char*> codes)
    {
        for (auto* code : codes)
            track (code) = &player.attach (*catalogue.findInstrument (code));
        catalogue.refreshPresence();
    }

    AudioController& node (const juce::String& name)
    {
        for (auto* n : AudioController::allNodes())
            if (n->getName() == name)
                return *n;
        // An unknown name throws, so a misspelt node fails the test instead of giving a null
        // pointer.
        throw std::runtime_error ("no node " + name.toStdString());
    }

    // Returns a reference so that the constructor can fill the entry. A code that was not given to
    // the constructor gets a null entry here, so gainOf may only be asked for codes that were.
    AudioController*& track (const juce::String& code) { return tracks[code]; }
    float gainOf (const juce::String& code) { return tracks[code]->effectiveGain(); }

    std::map<juce::String, AudioController*> tracks;
};
} // namespace

TEST (AudioController, GainsMultiplyDownTheTree)
{
    Orchestra orchestra { "033", "034", "001" };

    orchestra.node ("SECTION_BRASSES").volume = -6.0;
    orchestra.node ("INSTRUMENT_033").volume = 6.0;
    // The section's -6 dB and the instrument's +6 dB cancel out to a gain of 1. Its neighbour 034
    // gets only the section's part, 10^(-6/20) = 10^-0.3, about 0.501.
    EXPECT_NEAR (orchestra.gainOf ("033"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (orchestra.gainOf ("034"), std::pow (10.0f, -0.3f), 1.0e-6f);
    EXPECT_FLOAT_EQ (orchestra.gainOf ("001"), 1.0f);

    // Silence depends on a node's own volume and not on the sum: -47.5 dB here and -6 dB above
    // make -53.5 dB and still sound, while -47.6 dB on this one node gives exactly 0.
    orchestra.node ("GROUP_HORNS").volume = -47.5;
    EXPECT_NEAR (orchestra.gainOf ("034"), std::pow (10.0f, -0.3f) * std::pow (10.0f, -2.375f), 1.0e-7f);
    orchestra.node ("GROUP_HORNS").volume = -47.6;
    EXPECT_FLOAT_EQ (orchestra.gainOf ("034"), 0.0f);
}

TEST (AudioController, MuteAndSoloRules)
{
    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, bool>> solos, mutes;
        std::map<juce::String, float> expectedGains;
        bool anySolo;
    };

    // Solos are applied before mutes and each list in its order, so a horn can be unmuted after
    // its section was muted. The strings have no tracks, so their solo does not hold and must not
    // silence the others.
    const Case cases[] = {
        { "nothing set", {}, {}, { { "033", 1.0f }, { "034", 1.0f }, { "001", 1.0f } }, false },
        { "solo one instrument", { { "INSTRUMENT_033", true } }, {}, { { "033", 1.0f }, { "034", 0.0f }, { "001", 0.0f } }, true },
        { "mute beats solo", { { "INSTRUMENT_033", true } }, { { "INSTRUMENT_033", true } },
          { { "033", 0.0f }, { "034", 0.0f }, { "001", 0.0f } }, true },
        { "muting the brasses", {}, { { "SECTION_BRASSES", true } }, { { "033", 0.0f }, { "034", 0.0f }, { "001", 1.0f } }, false },
        { "unmuting one horn after the brasses", {}, { { "SECTION_BRASSES", true }, { "INSTRUMENT_034", false } },
          { { "033", 0.0f }, { "034", 1.0f }, { "001", 1.0f } }, false },
        { "solo of a section without tracks", { { "SECTION_STRINGS", true } }, {},
          { { "033", 1.0f }, { "034", 1.0f }, { "001", 1.0f } }, false },
        { "solo of the woodwinds", { { "SECTION_WOODWINDS", true } }, {}, { { "033", 0.0f }, { "034", 0.0f }, { "001", 1.0f } }, true },
    };

    for (const auto& c : cases)
    {
        // A new tree for each case, so no solo or mute carries over to the next.
        Orchestra orchestra { "033", "034", "001" };
        for (auto [name, on] : c.solos)
            orchestra.node (name).setSolo (on);
        for (auto [name, on] : c.mutes)
            orchestra.node (name).setMute (on);

        for (auto [code, gain] : c.expectedGains)
            EXPECT_FLOAT_EQ (orchestra.gainOf (code), gain) << c.description << " " << code;
        // The solo state can be asked for directly or watched as a shared value; both have to
        // agree after each change.
        EXPECT_EQ (AudioController::isAnySolo(), c.anySolo) << c.description;
        EXPECT_EQ ((bool) AudioController::anySoloValue().getValue(), c.anySolo) << c.description;
    }
}

TEST (AudioController, AbsentNodesAreForcedOffAndTheSectionKeepsItsOwnMute)
{
    Orchestra orchestra { "033", "034" };

    orchestra.node ("SECTION_STRINGS").setSolo (true);
    EXPECT_FALSE (orchestra.node ("SECTION_STRINGS").isSolo());

    orchestra.node ("SECTION_BRASSES").setMute (true);
    // Muting a section sets the mute of the nodes below that have tracks; 035 has none and stays
    // unmuted.
    EXPECT_TRUE (orchestra.node ("INSTRUMENT_033").isMute());
    EXPECT_FALSE (orchestra.node ("INSTRUMENT_035").isMute());
    orchestra.node ("INSTRUMENT_034").setMute (false);
    // Unmuting a child does not reach up. The section still shows its mute although 034 sounds
    // again, so a parent's mute is passed down when it is set and not looked up for the gain.
    EXPECT_TRUE (orchestra.node ("SECTION_BRASSES").isMute());
    EXPECT_FALSE (orchestra.node ("INSTRUMENT_034").isMute());

    // A view that sets the shared value reaches the node before the call returns.
    orchestra.node ("GROUP_HORNS").mute = false;
    EXPECT_FALSE (orchestra.node ("INSTRUMENT_033").isMute());
    // Setting the group again overrides what its children had, including 034, which was unmuted on
    // its own above.
    orchestra.node ("GROUP_HORNS").mute = true;
    EXPECT_TRUE (orchestra.node ("INSTRUMENT_034").isMute());
    EXPECT_FLOAT_EQ (orchestra.gainOf ("034"), 0.0f);
}

TEST (AudioController, StateXmlOfSectionsWithAndWithoutTracks)
{
    Orchestra orchestra { "033" };
    orchestra.node ("SECTION_BRASSES").volume = -6.0;
    orchestra.node ("INSTRUMENT_033").setSolo (true);

    auto brass = orchestra.node ("SECTION_BRASSES").createStateXml();
    ASSERT_NE (brass, nullptr);
    EXPECT_EQ (brass->getTagName(), "SECTION_BRASSES");
    // The volume is stored as a linear gain, not in decibels. The digits are those of a
    // single-precision value: in double precision 10^-0.3 would begin with 0.50118723.
    EXPECT_EQ (brass->getStringAttribute ("volume"), "0.50118720531463623047");
    EXPECT_EQ (brass->getStringAttribute ("mute"), "0");
    auto* horn = brass->getChildByName ("GROUP_HORNS")->getChildByName ("INSTRUMENT_033");
    EXPECT_EQ (horn->getStringAttribute ("volume"), "1");
    EXPECT_EQ (horn->getStringAttribute ("solo"), "1");
    // The track below the instrument adds no element, as its own createStateXml returns null.
    EXPECT_EQ (horn->getNumChildElements(), 0);
    EXPECT_EQ (brass->getChildByName ("GROUP_HORNS")->getChildByName ("INSTRUMENT_034")->getNumAttributes(), 0);

    // Sections and groups write their attributes even without tracks, while an instrument without
    // a track leaves an empty element. Its name stays in the file, but there is no setting to
    // restore.
    auto strings = orchestra.node ("SECTION_STRINGS").createStateXml();
    EXPECT_EQ (strings->getStringAttribute ("volume"), "1");
    EXPECT_EQ (strings->getChildByName ("GROUP_CELLI")->getStringAttribute ("mute"), "0");
    EXPECT_EQ (strings->getChildByName ("GROUP_CELLI")->getChildByName ("INSTRUMENT_092")->getNumAttributes(), 0);

    auto saxes = orchestra.node ("SECTION_SAXES").createStateXml();
    EXPECT_NE (saxes->getChildByName ("NO_NAME"), nullptr);

    EXPECT_EQ (orchestra.track ("033")->createStateXml(), nullptr);
}

TEST (AudioController, ApplyingStateRestoresNamedAndUnnamedChildren)
{
    Orchestra orchestra { "053", "054", "033" };

    // A parent's attributes take effect before its children's: the section mutes everything, then
    // the unnamed group's mute="0" frees both instruments. The root tag is in lower case and is
    // applied all the same.
    const auto saxes = juce::parseXML (
        "<section_saxes volume=\"1\" mute=\"1\" solo=\"0\">"
        "  <NO_NAME volume=\"0.5\" mute=\"0\" solo=\"0\">"
        "    <INSTRUMENT_053 volume=\"1\" mute=\"0\" solo=\"0\"/>"
        "    <INSTRUMENT_054/>"
        "  </NO_NAME>"
        "</section_saxes>");
    orchestra.node ("SECTION_SAXES").applyStateXml (*saxes);

    EXPECT_TRUE (orchestra.node ("SECTION_SAXES").isMute());
    EXPECT_FALSE (orchestra.node ("INSTRUMENT_053").isMute());
    // No attributes: it keeps what its group's setting gave it.
    EXPECT_FALSE (orchestra.node ("INSTRUMENT_054").isMute());
    EXPECT_NEAR (orchestra.gainOf ("053"), 0.5f, 1.0e-6f);

    const auto silence = juce::parseXML ("<GROUP_HORNS volume=\"0\"/>");
    orchestra.node ("GROUP_HORNS").applyStateXml (*silence);
    // A stored gain of 0 has no finite decibel value and becomes minus infinity, which plays as
    // silence.
    EXPECT_TRUE (std::isinf ((double) orchestra.node ("GROUP_HORNS").volume.getValue()));
    EXPECT_FLOAT_EQ (orchestra.gainOf ("033"), 0.0f);

    const auto nonsense = juce::parseXML ("<GROUP_HORNS volume=\"loud\" mute=\"yes\" solo=\"x\"/>");
    // Back to 0 dB first, so that the silence checked below can only come from the unreadable
    // volume, which reads as 0.
    orchestra.node ("GROUP_HORNS").volume = 0.0;
    orchestra.node ("GROUP_HORNS").applyStateXml (*nonsense);
    EXPECT_FLOAT_EQ (orchestra.gainOf ("033"), 0.0f);
    EXPECT_FALSE (orchestra.node ("GROUP_HORNS").isMute());
}

TEST (AudioController, StateFromOutsideCannotSetAnUnplayableGain)
{
    Orchestra orchestra { "033" };
    auto& horns = orchestra.node ("GROUP_HORNS");

    // A bookmark from someone else: gains beyond a double, negative or beyond the mixer's
    // +15 dB keep the current volume; the largest one allowed is taken. (A text that is no
    // number, "inf" or "loud", reads as 0: silence, as before.)
    for (const char* volume : { "1e99999", "-1e99999", "1e6", "-1", "5.7", "1e39" })
    {
        // Set anew for each text, so a value that was wrongly taken cannot hide behind the one
        // before. The limit is 10^(15/20), about 5.623, so 5.7 is just too much; 1e39 fits a
        // double but not a float.
        horns.volume = -6.0;
        horns.applyStateXml (*juce::parseXML (juce::String ("<GROUP_HORNS volume=\"") + volume + "\"/>"));
        EXPECT_NEAR ((double) horns.volume.getValue(), -6.0, 1.0e-9) << volume;
        EXPECT_NEAR (orchestra.gainOf ("033"), std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f) << volume;
    }
    horns.applyStateXml (*juce::parseXML ("<GROUP_HORNS volume=\"5.6234132519034908\"/>"));
    EXPECT_NEAR ((double) horns.volume.getValue(), 15.0, 1.0e-4);

    // A volume value that is not a number is no volume at all.
    horns.volume = -6.0;
    // The -6 dB set just before has to remain in force for the gain.
    horns.volume = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NEAR (orchestra.gainOf ("033"), std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);
}

TEST (AudioController, LevelsAverageThePresentChildren)
{
    Orchestra orchestra { "033", "034", "001" };
    static_cast<TestTrack*> (orchestra.track ("033"))->meter = 0.5f;
    static_cast<TestTrack*> (orchestra.track ("034"))->meter = 0.25f;

    // Only children with tracks count: (0.5 + 0.25) / 2 = 0.375. The section has the same level
    // because the horns are its only group with tracks; empty groups do not pull the average down.
    EXPECT_FLOAT_EQ (orchestra.node ("GROUP_HORNS").computeLevel(), 0.375f);
    EXPECT_FLOAT_EQ (orchestra.node ("SECTION_BRASSES").computeLevel(), 0.375f);
    // computeLevel also stores its result in the node's level value, where a view can follow it.
    EXPECT_DOUBLE_EQ ((double) orchestra.node ("SECTION_BRASSES").level.getValue(), 0.375);
    // With no child present the level is 0, with no division by a count of zero.
    EXPECT_FLOAT_EQ (orchestra.node ("SECTION_STRINGS").computeLevel(), 0.0f);
    EXPECT_FLOAT_EQ (orchestra.node ("INSTRUMENT_092").computeLevel(), 0.0f);
}

TEST (AudioController, DetachingATrackClearsPresence)
{
    InstrumentMapper catalogue;
    auto* horn = catalogue.findInstrument ("033");
    {
        // The track lives shorter than the catalogue, and its destructor has to detach it from the
        // instrument, or the node would keep a dangling child.
        TestTrack track;
        horn->attachTrack (&track);
        // Attaching sets the presence by itself here, without a call to refreshPresence.
        EXPECT_TRUE ((bool) horn->presence.getValue());
        EXPECT_EQ (horn->getChildren().size(), 1u);
    }
    EXPECT_FALSE ((bool) horn->presence.getValue());
    EXPECT_TRUE (horn->getChildren().empty());
}
