#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "audio/Spotlight.h"
#include "localisation/Captions.h"
#include "../support/BlockHarness.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"
#include "../support/TestTrack.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{
// Flutes 1 and 2 and oboe 1, horns 1 and 2 and trumpet 1, violins I and II play.
const char* const playing[] = { "003", "004", "008", "033", "034", "042", "077", "082" };

/** The captions in English before the catalogue takes its display names from them. */
struct EnglishCaptions
{
    EnglishCaptions()
    {
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
    }
};

struct Orchestra : EnglishCaptions
{
    Orchestra()
    {
        for (auto* code : playing)
            attach (code);
        catalogue.refreshPresence();
        // Volumes of their own, so a gain kept "as it was" is not simply 1.
        node ("SECTION_BRASSES").volume = -3.0;
        node ("INSTRUMENT_033").volume = 2.5;
        node ("GROUP_FLUTES").volume = -7.0;
    }

    void attach (const char* code) { tracks[code] = &list.attach (*catalogue.findInstrument (code)); }

    AudioController& node (const juce::String& name)
    {
        auto* found = catalogue.findNode (name);
        if (found == nullptr)
            throw std::runtime_error ("no node " + name.toStdString());
        return *found;
    }

    std::map<juce::String, float> gains()
    {
        std::map<juce::String, float> result;
        for (auto& [code, track] : tracks)
            result[code] = track->effectiveGain();
        return result;
    }

    bool isUnder (const juce::String& code, const AudioController& ancestor)
    {
        for (const auto* n = tracks[code]; n != nullptr; n = n->getParent())
            if (n == &ancestor)
                return true;
        return false;
    }

    juce::String stateText()
    {
        juce::XmlElement state ("INSTRUMENTS");
        catalogue.saveState (state);
        return state.toString();
    }

    InstrumentMapper catalogue;
    TestTrackList list; // the tracks go before the nodes they hang on
    std::map<juce::String, AudioController*> tracks;
};

struct Recorder : Spotlight::Listener
{
    void spotlightChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

// The spotlit node's tracks keep their gain to the last bit; every other track plays the
// depth lower, whatever node is spotlit; the depth is held within -30 .. -6 dB.
TEST (Spotlight, TheOthersPlayTheDepthLowerAndTheSpotlitNodeAsItWas)
{
    struct Depth
    {
        const char* description;
        std::function<void (Spotlight&)> set;
        float expectedDecibels;
    };
    const Depth depths[] = {
        { "the default", [] (Spotlight&) {}, -12.0f },
        { "-20 dB", [] (Spotlight& s) { s.setDepthDecibels (-20.0f); }, -20.0f },
        { "-3 dB is held at -6", [] (Spotlight& s) { s.setDepthDecibels (-3.0f); }, -6.0f },
        { "-40 dB is held at -30", [] (Spotlight& s) { s.setDepthDecibels (-40.0f); }, -30.0f },
        { "NaN keeps the depth", [] (Spotlight& s) { s.setDepthDecibels (std::nanf ("")); }, -12.0f },
    };

    for (const auto& d : depths)
    {
        for (const char* spotlit : { "SECTION_BRASSES", "GROUP_HORNS", "INSTRUMENT_033", "GROUP_FLUTES" })
        {
            Orchestra orchestra;
            auto& spotlight = orchestra.catalogue.getSpotlight();
            const auto before = orchestra.gains();

            d.set (spotlight);
            EXPECT_EQ (spotlight.getDepthDecibels(), d.expectedDecibels) << d.description;
            ASSERT_TRUE (spotlight.setNode (&orchestra.node (spotlit))) << spotlit;
            EXPECT_EQ (spotlight.getNode(), &orchestra.node (spotlit));

            const auto ratio = (float) std::pow (10.0, (double) d.expectedDecibels / 20.0);
            const auto after = orchestra.gains();
            int inside = 0;
            for (auto& [code, gain] : after)
            {
                ASSERT_GT (before.at (code), 0.0f) << code;
                if (orchestra.isUnder (code, orchestra.node (spotlit)))
                {
                    ++inside;
                    EXPECT_EQ (gain, before.at (code)) << d.description << ", " << spotlit << ": " << code;
                }
                else
                {
                    EXPECT_FLOAT_EQ (gain, before.at (code) * ratio) << d.description << ", " << spotlit << ": " << code;
                }
            }
            EXPECT_GT (inside, 0) << spotlit;
            EXPECT_LT (inside, (int) after.size()) << spotlit;

            spotlight.clear();
            EXPECT_EQ (orchestra.gains(), before) << d.description << ", " << spotlit;
        }
    }
}

// A muted track stays silent under the spotlight or outside it, and a solo still silences
// what it leaves out; what a solo leaves playing outside the spotlight is lowered.
TEST (Spotlight, MuteAndSoloStillRule)
{
    Orchestra orchestra;
    auto& spotlight = orchestra.catalogue.getSpotlight();
    spotlight.setDepthDecibels (-18.0f);
    const auto before = orchestra.gains();
    const auto lowered = [&] (const char* code) { return before.at (code) * (float) std::pow (10.0, -18.0 / 20.0); };

    ASSERT_TRUE (spotlight.setNode (&orchestra.node ("GROUP_HORNS")));
    orchestra.node ("INSTRUMENT_033").setMute (true);
    orchestra.node ("GROUP_VIOLINS_I").setMute (true);
    EXPECT_EQ (orchestra.tracks["033"]->effectiveGain(), 0.0f);
    EXPECT_EQ (orchestra.tracks["077"]->effectiveGain(), 0.0f);
    EXPECT_EQ (orchestra.tracks["034"]->effectiveGain(), before.at ("034"));
    EXPECT_FLOAT_EQ (orchestra.tracks["042"]->effectiveGain(), lowered ("042"));

    // The horns and the flutes soloed: the rest is silent, the flutes lowered, the
    // unmuted horn as it was.
    orchestra.node ("GROUP_HORNS").setSolo (true);
    orchestra.node ("GROUP_FLUTES").setSolo (true);
    EXPECT_EQ (orchestra.tracks["034"]->effectiveGain(), before.at ("034"));
    EXPECT_EQ (orchestra.tracks["033"]->effectiveGain(), 0.0f);
    EXPECT_FLOAT_EQ (orchestra.tracks["003"]->effectiveGain(), lowered ("003"));
    for (auto* code : { "008", "042", "077", "082" })
        EXPECT_EQ (orchestra.tracks[code]->effectiveGain(), 0.0f) << code;

    // Off again: the solo and the mutes alone decide.
    spotlight.clear();
    EXPECT_EQ (orchestra.tracks["003"]->effectiveGain(), before.at ("003"));
    EXPECT_EQ (orchestra.tracks["033"]->effectiveGain(), 0.0f);
    EXPECT_EQ (orchestra.tracks["042"]->effectiveGain(), 0.0f);
}

// The spotlight is no part of the mix: toggling it on, moving it and toggling it off
// leaves the catalogue's state XML as it was, and every gain as it was once it is off.
TEST (Spotlight, TogglingLeavesTheMixStateAndTheGainsAsTheyWere)
{
    Orchestra orchestra;
    orchestra.node ("INSTRUMENT_082").setMute (true);
    orchestra.node ("GROUP_TRUMPETS").setSolo (true);
    orchestra.node ("GROUP_HORNS").setSolo (true);
    auto& spotlight = orchestra.catalogue.getSpotlight();
    Recorder recorder;
    spotlight.addListener (&recorder);

    const auto state = orchestra.stateText();
    const auto gains = orchestra.gains();

    EXPECT_TRUE (spotlight.toggle (&orchestra.node ("GROUP_HORNS")));
    EXPECT_EQ (spotlight.getNode(), &orchestra.node ("GROUP_HORNS"));
    EXPECT_EQ (spotlight.getNodeDisplayName(), "HORNS");
    EXPECT_NE (orchestra.gains(), gains);
    EXPECT_EQ (orchestra.stateText(), state);

    // Another node takes the spotlight over.
    EXPECT_TRUE (spotlight.toggle (&orchestra.node ("SECTION_STRINGS")));
    EXPECT_EQ (spotlight.getNode(), &orchestra.node ("SECTION_STRINGS"));
    EXPECT_EQ (orchestra.stateText(), state);

    EXPECT_TRUE (spotlight.toggle (&orchestra.node ("SECTION_STRINGS")));
    EXPECT_FALSE (spotlight.isOn());
    EXPECT_EQ (spotlight.getNode(), nullptr);
    EXPECT_EQ (spotlight.getNodeDisplayName(), "");
    EXPECT_EQ (orchestra.stateText(), state);
    EXPECT_EQ (orchestra.gains(), gains);
    EXPECT_EQ (recorder.calls, 3);

    // Nothing that changes nothing is announced.
    spotlight.clear();
    spotlight.setDepthDecibels (Spotlight::defaultDecibels);
    EXPECT_EQ (recorder.calls, 3);
    spotlight.setDepthDecibels (-24.0f);
    EXPECT_EQ (recorder.calls, 4);
    spotlight.removeListener (&recorder);
}

// Only a section, group or instrument of this catalogue with a track under it can be
// spotlit; a refused node changes nothing.
TEST (Spotlight, RefusesNodesItCannotSpotlight)
{
    Orchestra orchestra;
    InstrumentMapper otherCatalogue;
    auto& spotlight = orchestra.catalogue.getSpotlight();
    ASSERT_TRUE (spotlight.setNode (&orchestra.node ("GROUP_FLUTES")));
    const auto gains = orchestra.gains();

    const struct
    {
        const char* description;
        AudioController* node;
    } refused[] = {
        { "a section without a track", &orchestra.node ("SECTION_SAXES") },
        { "an instrument without a track", &orchestra.node ("INSTRUMENT_035") },
        { "a track", orchestra.tracks["033"] },
        { "another catalogue's node", otherCatalogue.findNode ("GROUP_HORNS") },
    };
    for (const auto& r : refused)
    {
        ASSERT_NE (r.node, nullptr) << r.description;
        EXPECT_FALSE (spotlight.setNode (r.node)) << r.description;
        EXPECT_FALSE (spotlight.toggle (r.node)) << r.description;
        EXPECT_EQ (spotlight.getNode(), &orchestra.node ("GROUP_FLUTES")) << r.description;
        EXPECT_EQ (orchestra.gains(), gains) << r.description;
    }

    // Null turns it off.
    EXPECT_TRUE (spotlight.setNode (nullptr));
    EXPECT_FALSE (spotlight.isOn());

    // The catalogue finds its nodes by name, and no other.
    EXPECT_EQ (orchestra.catalogue.findNode ("INSTRUMENT_033"), orchestra.catalogue.findInstrument ("033"));
    EXPECT_EQ (orchestra.catalogue.findNode ("GROUP_HORNS"), orchestra.catalogue.findInstrument ("033")->getParent());
    EXPECT_EQ (orchestra.catalogue.findNode ("SECTION_BRASSES"), orchestra.catalogue.findInstrument ("033")->getParent()->getParent());
    for (const char* unknown : { "", "GROUP_KAZOOS", "INSTRUMENT_999", "section_brasses" })
        EXPECT_EQ (orchestra.catalogue.findNode (unknown), nullptr) << unknown;
}

// A section's only group has no name: the spotlight names it by its section.
TEST (Spotlight, AnUnnamedGroupIsNamedByItsSection)
{
    Orchestra orchestra;
    orchestra.attach ("055");
    orchestra.catalogue.refreshPresence();
    auto* saxGroup = orchestra.catalogue.findInstrument ("055")->getParent();
    ASSERT_TRUE (saxGroup->displayName.toString().isEmpty());
    auto& spotlight = orchestra.catalogue.getSpotlight();
    ASSERT_TRUE (spotlight.setNode (saxGroup));
    EXPECT_EQ (spotlight.getNodeDisplayName(), "SAXES");
}

// Tracks that come after the spotlight was set (another piece opened) play at its level
// at once; when the new tracks leave the spotlit node without any, it goes off.
TEST (Spotlight, TracksAttachedLaterPlayAtTheSpotlightsLevel)
{
    Orchestra orchestra;
    auto& spotlight = orchestra.catalogue.getSpotlight();
    spotlight.setDepthDecibels (-20.0f);
    ASSERT_TRUE (spotlight.setNode (&orchestra.node ("SECTION_BRASSES")));
    Recorder recorder;
    spotlight.addListener (&recorder);

    // A new piece: the old tracks go, the new ones attach, then the presence is refreshed
    // (as the engine's load does).
    orchestra.tracks.clear();
    orchestra.list.tracks.clear();
    for (auto* code : { "034", "009", "078" })
        orchestra.attach (code);
    const auto gainsBeforeRefresh = orchestra.gains();
    orchestra.catalogue.refreshPresence();
    EXPECT_EQ (orchestra.gains(), gainsBeforeRefresh);
    EXPECT_EQ (spotlight.getNode(), &orchestra.node ("SECTION_BRASSES"));
    EXPECT_EQ (recorder.calls, 0);

    // What the tree's volumes give each new track, times the spotlight's factor.
    const auto treeGain = [&] (const char* code) { return orchestra.tracks[code]->getOwnGain() * orchestra.tracks[code]->getInheritedGain(); };
    EXPECT_EQ (orchestra.tracks["034"]->effectiveGain(), treeGain ("034"));
    EXPECT_FLOAT_EQ (orchestra.tracks["009"]->effectiveGain(), treeGain ("009") * (float) std::pow (10.0, -20.0 / 20.0));
    EXPECT_FLOAT_EQ (orchestra.tracks["078"]->effectiveGain(), treeGain ("078") * (float) std::pow (10.0, -20.0 / 20.0));
    EXPECT_GT (treeGain ("009"), 0.0f);

    // A piece without brass: the spotlight goes off, and is said to.
    orchestra.tracks.clear();
    orchestra.list.tracks.clear();
    for (auto* code : { "009", "078" })
        orchestra.attach (code);
    orchestra.catalogue.refreshPresence();
    EXPECT_FALSE (spotlight.isOn());
    EXPECT_EQ (recorder.calls, 1);
    EXPECT_EQ (orchestra.tracks["009"]->effectiveGain(), treeGain ("009"));
    EXPECT_EQ (orchestra.tracks["078"]->effectiveGain(), treeGain ("078"));
    spotlight.removeListener (&recorder);
}

// Through the playback engine: two stems at 0.1 each, the horn spotlit at -20 dB, then a
// piece that brings a flute in and one without the horn.
TEST (Spotlight, TheEngineRendersTheOthersLowered)
{
    constexpr int blockSize = 512;
    GeneratedPiece first, second, third;
    first.addStem ("033_horn.wav", 200 * blockSize, GeneratedPiece::constant (0.1f));
    first.addStem ("077_violins.wav", 200 * blockSize, GeneratedPiece::constant (0.1f));
    second.addStem ("033_horn.wav", 200 * blockSize, GeneratedPiece::constant (0.1f));
    second.addStem ("003_flute.wav", 200 * blockSize, GeneratedPiece::constant (0.2f));
    third.addStem ("077_violins.wav", 200 * blockSize, GeneratedPiece::constant (0.1f));

    auto* catalogue = InstrumentMapper::getInstance();
    resetMixTree();
    auto& spotlight = catalogue->getSpotlight();
    spotlight.clear();
    spotlight.setDepthDecibels (-20.0f);

    PlaybackEngine engine;
    BlockHarness<PlaybackEngine> h (engine, blockSize);
    engine.setOfflineRendering (true);
    engine.prepare (blockSize, 44100.0);

    // Past the two silent blocks and the ten of the fade-in, and one more for the gain's ramp.
    auto settled = [&] (const GeneratedPiece& piece) {
        engine.loadFolder (piece.audioFolder(), {});
        engine.play();
        h.run (14);
        return h.last();
    };

    EXPECT_NEAR (settled (first), 0.2f, 1.0e-3f);
    ASSERT_TRUE (spotlight.setNode (catalogue->findNode ("INSTRUMENT_033")));
    h.run (2); // the first block ramps to the new gain
    EXPECT_NEAR (h.last(), 0.1f + 0.01f, 1.0e-3f);
    EXPECT_NEAR (h.first(), h.last(), 1.0e-3f);

    EXPECT_NEAR (settled (second), 0.1f + 0.02f, 1.0e-3f);
    EXPECT_TRUE (spotlight.isOn());

    EXPECT_NEAR (settled (third), 0.1f, 1.0e-3f);
    EXPECT_FALSE (spotlight.isOn());

    engine.unload();
    spotlight.clear();
    spotlight.setDepthDecibels (Spotlight::defaultDecibels);
}
