/*
 * Checks that practice settings survive a save and load, and that bad input falls back to defaults
 * instead of being taken over. Some tests go through the settings file with save and load, under a
 * ScopedConfigHome; others hand XML straight to fromXml, which allows many small cases without a
 * file. Lookups by piece give defaults when there is no entry, 4 beats and no seat, so several
 * checks count the entries as well.
 */
#include <gtest/gtest.h>

#include "core/SafeXml.h"
#include "pieces/PracticeSettings.h"
#include "../support/ScopedConfigHome.h"

namespace
{
// The composer is fixed, so two ids differ only by name and by the user flag.
PieceId piece (const char* name, bool isUser = false)
{
    PieceId id;
    id.isUser = isUser;
    id.composerName = "Beethoven";
    id.pieceName = name;
    return id;
}

// The text must be well-formed, because the parsed pointer is used without a test. Broken text is
// tried through load() in the last test.
PracticeSettings parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    return PracticeSettings::fromXml (*xml);
}
} // namespace

TEST (PracticeSettings, WrittenSettingsReadBackTheSameThroughTheFile)
{
    ScopedConfigHome home;
    EXPECT_FALSE (PracticeSettings::load().countInOn);

    PracticeSettings settings;
    settings.countInOn = true;
    settings.spotlightDb = -20.0f;
    settings.trainers.speedOn = true;
    settings.trainers.speedFrom = 75;
    settings.trainers.speedTo = 95;
    settings.trainers.speedStep = 4;
    settings.trainers.fadeOn = true;
    settings.trainers.fadeNode = "GROUP_HORNS";
    settings.trainers.fadeStepDb = 4.5f;
    settings.setBeats (piece ("Eroica"), 3);
    // The same name with the user flag set is a separate entry, so it must not overwrite the 3
    // beats above.
    settings.setBeats (piece ("Eroica", true), 7);
    settings.setBeats (piece ("Pastorale"), 40); // held at 12
    // Seat placement per piece: on for one with beats, for one without, off for another.
    settings.setSeat (piece ("Eroica"), true);
    settings.setSeat (piece ("Egmont"), true);
    settings.setSeat (piece ("Pastorale"), true);
    // Switching the seat off must not drop the entry, which still carries its beats.
    settings.setSeat (piece ("Pastorale"), false);
    settings.setSeat (piece ("Coriolan"), false); // nothing to keep
    ASSERT_TRUE (settings.save());

    const auto read = PracticeSettings::load();
    EXPECT_TRUE (read.countInOn);
    EXPECT_EQ (read.spotlightDb, -20.0f);
    EXPECT_EQ (read.trainers, settings.trainers);
    EXPECT_EQ (read.beatsFor (piece ("Eroica")), 3);
    EXPECT_EQ (read.beatsFor (piece ("Eroica", true)), 7);
    EXPECT_EQ (read.beatsFor (piece ("Pastorale")), 12);
    EXPECT_EQ (read.beatsFor (piece ("Fidelio")), 4);
    EXPECT_TRUE (read.seatFor (piece ("Eroica")));
    EXPECT_FALSE (read.seatFor (piece ("Eroica", true)));
    EXPECT_TRUE (read.seatFor (piece ("Egmont")));
    EXPECT_EQ (read.beatsFor (piece ("Egmont")), 4);
    EXPECT_FALSE (read.seatFor (piece ("Pastorale")));
    EXPECT_FALSE (read.seatFor (piece ("Fidelio")));
    // The four are Eroica, the user's Eroica, Pastorale and Egmont. Coriolan was only ever
    // switched off, so it made no entry.
    EXPECT_EQ (read.pieces.size(), (size_t) 4);
    // Comparing the whole XML also covers the order of the pieces and values not checked one by
    // one above.
    EXPECT_EQ (read.toXml()->toString(), settings.toXml()->toString());
}

TEST (PracticeSettings, ValuesOutOfBoundsOrNotPlainNumbersKeepTheirDefaults)
{
    struct Case
    {
        const char* xml;
        bool countIn;
        float spotlight;
        bool trainersOn;
    };
    // -12 is the default level. -6 is accepted while -3 and -31 are out of bounds. -2e1 would be
    // -20, a level the test above stores, so there it is the notation that is refused. In the last
    // but one row the speed trainer is lost along with the bad fade.
    const Case cases[] = {
        { R"(<PRACTICE COUNT_IN="1" SPOTLIGHT_DB="-6"/>)", true, -6.0f, false },
        { R"(<PRACTICE COUNT_IN="yes" SPOTLIGHT_DB="-3"/>)", false, -12.0f, false },
        { R"(<PRACTICE SPOTLIGHT_DB="-31"/>)", false, -12.0f, false },
        { R"(<PRACTICE SPOTLIGHT_DB="-2e1"/>)", false, -12.0f, false },
        { R"(<PRACTICE SPOTLIGHT_DB="-999999999999"/>)", false, -12.0f, false },
        // A fade switched on without a valid node: the trainers are dropped whole.
        { R"(<PRACTICE SPEED_ON="1" FADE_ON="1" FADE_NODE="../x"/>)", false, -12.0f, false },
        { R"(<PRACTICE SPEED_ON="1" SPEED_FROM="70" SPEED_TO="100" SPEED_STEP="5" FADE_ON="1" FADE_NODE="SECTION_STRINGS" FADE_STEP_DB="6"/>)",
          false, -12.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto settings = parse (c.xml);
        EXPECT_EQ (settings.countInOn, c.countIn);
        EXPECT_EQ (settings.spotlightDb, c.spotlight);
        // True only with both trainers on, so the last row shows that a valid pair is kept whole.
        EXPECT_EQ (settings.trainers.fadeOn && settings.trainers.speedOn, c.trainersOn);
        // Whatever the file said, what comes out must be a valid set of trainers.
        EXPECT_TRUE (LoopTrainer::isValid (settings.trainers));
    }

    // Beats out of 1..12, not numbers, or for no piece are skipped.
    const auto beats = parse (R"(<PRACTICE><PIECE PIECE_NAME="a" COMPOSER_NAME="b" COUNT_IN_BEATS="0"/>)"
                              R"(<PIECE PIECE_NAME="c" COMPOSER_NAME="d" COUNT_IN_BEATS="3x"/>)"
                              R"(<PIECE COUNT_IN_BEATS="5"/><PIECE PIECE_NAME="e" COMPOSER_NAME="f" COUNT_IN_BEATS="6"/></PRACTICE>)");
    ASSERT_EQ (beats.pieces.size(), (size_t) 1);
    EXPECT_EQ (beats.pieces[0].beats, 6);

    // SEAT is "1" or off; an entry with it on is kept without beats, with the default ones.
    const struct
    {
        const char* attributes;
        bool kept, seat;
        int beats;
    } seats[] = {
        { R"(SEAT="1")", true, true, 4 },
        { R"(SEAT="1" COUNT_IN_BEATS="7")", true, true, 7 },
        { R"(SEAT="1" COUNT_IN_BEATS="70")", true, true, 4 },
        { R"(SEAT="0" COUNT_IN_BEATS="7")", true, false, 7 },
        { R"(SEAT="yes" COUNT_IN_BEATS="7")", true, false, 7 },
        { R"(SEAT="true")", false, false, 4 },
        { R"(SEAT="0")", false, false, 4 },
    };
    for (const auto& c : seats)
    {
        SCOPED_TRACE (c.attributes);
        const auto read = parse (juce::String (R"(<PRACTICE><PIECE PIECE_NAME="a" COMPOSER_NAME="b" )") + c.attributes + "/></PRACTICE>");
        // An ASSERT, because pieces[0] is read below.
        ASSERT_EQ (read.pieces.size(), c.kept ? (size_t) 1 : (size_t) 0);
        if (! c.kept)
            continue;
        const auto id = read.pieces[0].piece;
        EXPECT_EQ (id.pieceName, "a");
        EXPECT_EQ (read.seatFor (id), c.seat);
        EXPECT_EQ (read.beatsFor (id), c.beats);
    }
    // No piece named: nothing kept, whatever SEAT says.
    EXPECT_TRUE (parse (R"(<PRACTICE><PIECE SEAT="1"/></PRACTICE>)").pieces.empty());
}

TEST (PracticeSettings, AtMostMaxPiecesAreKeptTheOldestGoingFirst)
{
    PracticeSettings settings;
    // The five extra pieces push out 0 to 4. Piece 0 was given 1 beat, so reading 4 below shows
    // the default and hence that its entry is gone. The remainder keeps the beats within 1 to 12,
    // so none is altered by the limit.
    for (int i = 0; i < PracticeSettings::maxPieces + 5; ++i)
        settings.setBeats (piece (juce::String (i).toRawUTF8()), 1 + i % 12);
    EXPECT_EQ ((int) settings.pieces.size(), PracticeSettings::maxPieces);
    EXPECT_EQ (settings.beatsFor (piece ("0")), 4);
    EXPECT_EQ (settings.beatsFor (piece (juce::String (PracticeSettings::maxPieces + 4).toRawUTF8())), 1 + (PracticeSettings::maxPieces + 4) % 12);

    // A file with more is read up to the bound.
    auto xml = settings.toXml();
    for (int i = 0; i < 50; ++i)
        piece ("extra").writeTo (*xml->createNewChildElement ("PIECE"));
    EXPECT_EQ ((int) PracticeSettings::fromXml (*xml).pieces.size(), PracticeSettings::maxPieces);
}

TEST (PracticeSettings, AnUnreadableFileGivesTheDefaults)
{
    ScopedConfigHome home;
    // Count-in is off by default, so the second and third texts would show if they were believed:
    // one breaks off after switching it on, the other is well-formed but has the wrong root
    // element.
    for (const char* text : { "", "<PRACTICE COUNT_IN=\"1\"", "<OTHER COUNT_IN=\"1\"/>", "<!DOCTYPE r [<!ENTITY a \"b\">]><PRACTICE COUNT_IN=\"&a;\"/>" })
    {
        SCOPED_TRACE (text);
        // The folder may not exist yet in a fresh configuration home, and the write below needs
        // it.
        PracticeSettings::file().getParentDirectory().createDirectory();
        PracticeSettings::file().replaceWithText (text);
        const auto settings = PracticeSettings::load();
        EXPECT_FALSE (settings.countInOn);
        EXPECT_TRUE (settings.pieces.empty());
    }
}
