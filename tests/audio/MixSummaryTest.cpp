/*
 * Builds a catalogue in which eight instruments play, applies solo, mute and spotlight changes,
 * and compares the line of text that MixSummary::describe makes of the result. Each row works on
 * an Orchestra of its own, so no switch carries over to the next. The caption language is shared
 * by the whole program: an Orchestra sets it before building its catalogue and puts English back
 * when it goes.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/MixSummary.h"
#include "localisation/Captions.h"
#include "../support/TestTrack.h"

#include <functional>

namespace
{
// Flutes 1 and 2, oboe 1, horns 1 and 2, trumpet 1 and violins I and II play; nothing
// else of the catalogue has a track.
const char* const present[] = { "003", "004", "008", "033", "034", "042", "077", "082" };

struct Orchestra
{
    explicit Orchestra (int language)
    {
        Captions::setCurrentLanguage (language);
        Captions::load();
        catalogue = std::make_unique<InstrumentMapper>();
        for (auto* code : present)
            tracks.attach (*catalogue->findInstrument (code));
        catalogue->refreshPresence();
    }

    ~Orchestra() { Captions::setCurrentLanguage (Captions::english); }

    // Searches by the internal name, such as SECTION_BRASSES, and not by the caption shown. A name
    // that is not there throws, which fails the test at once.
    AudioController& section (const char* name)
    {
        for (auto* node : catalogue->getSections())
            if (node->getName() == name)
                return *node;
        throw std::runtime_error (name);
    }

    AudioController& instrument (const char* code) { return *catalogue->findInstrument (code); }

    // A pointer, because the catalogue may be built only after the language is set. It is declared
    // before the tracks, so they are destroyed while its nodes still exist.
    std::unique_ptr<InstrumentMapper> catalogue;
    TestTrackList tracks;
};
} // namespace

TEST (MixSummary, NamesTheHighestNodesThatAreWhollySwitchedOn)
{
    struct Case
    {
        const char* name;
        std::function<void (Orchestra&)> act;
        const char* expected;
    };
    // Soloing the two horns that play names them singly, while soloing the brasses and taking the
    // trumpet out leaves the group whole and gives "HORNS". With six names the line shows four and
    // counts the rest as "+2".
    const Case cases[] = {
        { "nothing", [] (Orchestra&) {}, "" },
        { "a section", [] (Orchestra& o) { o.section ("SECTION_BRASSES").setSolo (true); }, "Solo: BRASSES" },
        { "one instrument", [] (Orchestra& o) { o.instrument ("042").setSolo (true); }, "Solo: Trumpet 1" },
        { "two instruments of a group", [] (Orchestra& o) {
              o.instrument ("033").setSolo (true);
              o.instrument ("034").setSolo (true); }, "Solo: Horn 1, Horn 2" },
        { "a section with one instrument taken out", [] (Orchestra& o) {
              o.section ("SECTION_BRASSES").setSolo (true);
              o.instrument ("042").setSolo (false); }, "Solo: HORNS" },
        { "solo and mute", [] (Orchestra& o) {
              o.instrument ("003").setSolo (true);
              o.section ("SECTION_STRINGS").setMute (true); }, "Solo: Flute 1 \xc2\xb7 Muted: STRINGS" },
        { "only an absent instrument", [] (Orchestra& o) { o.instrument ("005").setSolo (true); }, "" },
        { "a spotlight", [] (Orchestra& o) { o.catalogue->getSpotlight().setNode (o.instrument ("033").getParent()); },
          "Spotlight: HORNS" },
        { "solo, mute and a spotlight", [] (Orchestra& o) {
              o.instrument ("003").setSolo (true);
              o.section ("SECTION_STRINGS").setMute (true);
              o.catalogue->getSpotlight().setNode (&o.instrument ("042")); },
          "Solo: Flute 1 \xc2\xb7 Muted: STRINGS \xc2\xb7 Spotlight: Trumpet 1" },
        { "a spotlight toggled off", [] (Orchestra& o) {
              o.catalogue->getSpotlight().toggle (&o.section ("SECTION_BRASSES"));
              o.catalogue->getSpotlight().toggle (&o.section ("SECTION_BRASSES")); }, "" },
        { "more names than the line holds", [] (Orchestra& o) {
              for (auto* code : { "003", "008", "033", "042", "077", "082" })
                  o.instrument (code).setMute (true); },
          "Muted: Flute 1, Oboe 1, Horn 1, Trumpet 1 +2" },
    };

    for (const auto& c : cases)
    {
        Orchestra orchestra (Captions::english);
        c.act (orchestra);
        // The expected texts hold the middle dot as UTF-8 bytes, so they have to be decoded as
        // such.
        EXPECT_EQ (MixSummary::describe (*orchestra.catalogue), juce::String::fromUTF8 (c.expected)) << c.name;
    }

    // Built after the loop, when the English orchestras are gone and can no longer reset the
    // language.
    Orchestra french (Captions::french);
    french.section ("SECTION_BRASSES").setSolo (true);
    french.section ("SECTION_STRINGS").setMute (true);
    EXPECT_EQ (MixSummary::describe (*french.catalogue), juce::String::fromUTF8 ("Solo : CUIVRES \xc2\xb7 Muets : CORDES"));
    // The solo and the mute from above are still on, so the spotlight joins them as a third part.
    french.catalogue->getSpotlight().setNode (&french.section ("SECTION_WOODWINDS"));
    EXPECT_EQ (MixSummary::describe (*french.catalogue),
               juce::String::fromUTF8 ("Solo : CUIVRES \xc2\xb7 Muets : CORDES \xc2\xb7 Projecteur : BOIS"));
}
