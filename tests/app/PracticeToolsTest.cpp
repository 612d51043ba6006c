#include <gtest/gtest.h>

#include "app/PracticePanel.h"
#include "app/PracticeTools.h"
#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"
#include "../support/ScopedHome.h"

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 barLength = 22050; // four bars of half a second

/** A store piece of a flute and a horn with four bars, open in the player, whose engine
    renders as a 44.1 kHz device with 512-frame blocks would ask. */
struct PracticeWorld
{
    ScopedHome home;
    const PieceId id { false, "Bach", "Bach_Practice_Tools" };
    juce::File folder = LibraryPaths::pieceFolder (id);
    InstrumentPlayer* player = InstrumentPlayer::getInstance();
    PlaybackEngine& engine = player->getEngine();
    GlobalPieceLoader* loader = GlobalPieceLoader::getInstance();
    juce::AudioBuffer<float> block { 2, 512 };

    PracticeWorld()
    {
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
        const auto audio = folder.getChildFile ("Audio Files");
        audio.createDirectory();
        GeneratedPiece::writeWav (audio.getChildFile ("001_flute.wav"), 4 * barLength, GeneratedPiece::constant (0.1f), 2, 16, rate);
        GeneratedPiece::writeWav (audio.getChildFile ("033_horn.wav"), 4 * barLength, GeneratedPiece::constant (0.1f), 2, 16, rate);
        juce::String bars;
        for (int i = 0; i < 4; ++i)
            bars << "<click sample=\"" << (juce::int64) i * barLength << "\" index=\"" << i + 1 << "\"/>";
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><BARS>" + bars + "</BARS></PIECE_DATA>");
        resetMixTree();
        engine.setOfflineRendering (true);
        engine.prepare (512, rate);
        loader->setEngine (&engine);
        loader->openPiece (id);
    }

    ~PracticeWorld()
    {
        resetMixTree();
        engine.setLoopEnabled (false);
        engine.setCountInBeats (0);
        engine.pause();
        render (20);
        loader->closePiece();
        loader->setEngine (nullptr);
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    }
};
} // namespace

// K switches the count-in for every piece; the beats are each piece's own and kept in
// practice.xml, so a new start finds them.
TEST (PracticeTools, TheCountInsSwitchAndEachPiecesBeatsAreKept)
{
    PracticeWorld world;
    const PieceId other { false, "Bach", "Another_Piece" };
    {
        PracticeTools tools (world.engine);
        tools.pieceOpened (world.id);
        EXPECT_FALSE (tools.isCountInOn());
        EXPECT_EQ (world.engine.getCountInBeats(), 0);

        tools.toggleCountIn();
        EXPECT_EQ (world.engine.getCountInBeats(), 4);
        tools.setBeats (3);
        EXPECT_EQ (world.engine.getCountInBeats(), 3);

        tools.pieceOpened (other);
        EXPECT_EQ (world.engine.getCountInBeats(), 4);
        tools.setBeats (7);
    }
    PracticeTools again (world.engine);
    EXPECT_TRUE (again.isCountInOn());
    again.pieceOpened (world.id);
    EXPECT_EQ (again.getBeats(), 3);
    EXPECT_EQ (world.engine.getCountInBeats(), 3);
    again.pieceOpened (other);
    EXPECT_EQ (world.engine.getCountInBeats(), 7);
    again.toggleCountIn();
    EXPECT_EQ (world.engine.getCountInBeats(), 0);

    // While it counts, the strip says so.
    again.toggleCountIn();
    again.pieceOpened (world.id);
    world.player->play();
    world.render (12);
    EXPECT_EQ (again.statusText(), "Count-in 1 / 3");
}

// Seat placement is each piece's own, off until switched on, and kept in practice.xml; the
// engine follows the open piece's.
TEST (PracticeTools, SeatPlacementIsKeptForEachPiece)
{
    PracticeWorld world;
    const PieceId other { false, "Bach", "Another_Piece" };
    {
        PracticeTools tools (world.engine);
        tools.toggleSeat(); // no piece yet: nothing to switch
        EXPECT_FALSE (tools.isSeatOn());
        EXPECT_FALSE (world.engine.isSeatPlacementOn());

        tools.pieceOpened (world.id);
        EXPECT_FALSE (tools.isSeatOn());
        tools.toggleSeat();
        EXPECT_TRUE (tools.isSeatOn());
        EXPECT_TRUE (world.engine.isSeatPlacementOn());

        tools.pieceOpened (other);
        EXPECT_FALSE (tools.isSeatOn());
        EXPECT_FALSE (world.engine.isSeatPlacementOn());
    }
    PracticeTools again (world.engine);
    again.pieceOpened (world.id);
    EXPECT_TRUE (again.isSeatOn());
    EXPECT_TRUE (world.engine.isSeatPlacementOn());
    again.toggleSeat();
    EXPECT_FALSE (world.engine.isSeatPlacementOn());
    EXPECT_FALSE (PracticeSettings::load().seatFor (world.id));
}

// With the loop on, each pass the engine completes steps the speed knob and lowers the
// horns; a pause ends the run and gives the horns their volume back.
TEST (PracticeTools, TrainersFollowThePassesOfTheLoopAndEndWithThePause)
{
    PracticeWorld world;
    PracticeTools tools (world.engine);
    tools.pieceOpened (world.id);
    std::vector<int> knob;
    tools.setSpeedKnob = [&] (int percent) {
        knob.push_back (percent);
        world.engine.setTempoPercent (percent);
        world.engine.requestStretching (percent);
    };

    LoopTrainer::Settings trainers;
    trainers.speedOn = true;
    trainers.speedFrom = 70;
    trainers.speedTo = 90;
    trainers.speedStep = 10;
    trainers.fadeOn = true;
    trainers.fadeNode = "GROUP_HORNS";
    trainers.fadeStepDb = 6.0f;
    tools.setTrainerSettings (trainers);
    auto& horns = mixNode ("GROUP_HORNS");
    horns.volume = -3.0;

    // The loop holds the first bar.
    world.engine.setLoopRange (0.0, 0.25);
    world.engine.setLoopEnabled (true);
    world.player->play();
    tools.playStarted (true);
    ASSERT_EQ (knob, std::vector<int> ({ -30 }));
    EXPECT_EQ (tools.statusText(), juce::String::fromUTF8 ("pass 1 \xc2\xb7 70 %"));

    for (int pass = 1; pass <= 2; ++pass)
    {
        for (int i = 0; i < 400 && world.engine.getLoopPassesCompleted() < pass; ++i)
            world.render (1);
        ASSERT_EQ (world.engine.getLoopPassesCompleted(), pass);
        tools.tick (true, true);
        EXPECT_DOUBLE_EQ ((double) horns.volume.getValue(), -3.0 - 6.0 * pass);
    }
    EXPECT_EQ (knob, std::vector<int> ({ -30, -20, -10 }));
    EXPECT_EQ (tools.statusText(), juce::String::fromUTF8 ("pass 3 \xc2\xb7 90 %"));

    // A bookmark saved now would keep the horns at -3 dB.
    EXPECT_EQ (horns.createStateXml()->getDoubleAttribute ("volume"), (double) juce::Decibels::decibelsToGain (-3.0f));

    // A tick or three outside the loop (as right after play, before the engine arms it)
    // does not end the run; more do.
    for (int i = 0; i < PracticeTools::ticksOutsideBeforeEnd - 1; ++i)
        tools.tick (true, false);
    EXPECT_TRUE (tools.getTrainer().isRunning());
    tools.tick (true, true);

    world.player->pause();
    tools.tick (false, true);
    EXPECT_DOUBLE_EQ ((double) horns.volume.getValue(), -3.0);
    EXPECT_TRUE (tools.statusText().isEmpty());
    EXPECT_EQ (knob.back(), -10); // the speed stays where the run left it

    // Left for good: the run ends.
    world.player->play();
    tools.playStarted (true);
    ASSERT_TRUE (tools.getTrainer().isRunning());
    for (int i = 0; i < PracticeTools::ticksOutsideBeforeEnd; ++i)
        tools.tick (true, false);
    EXPECT_FALSE (tools.getTrainer().isRunning());
    EXPECT_DOUBLE_EQ ((double) horns.volume.getValue(), -3.0);
}

// The panel's controls reach the tools, and through them practice.xml and the spotlight.
TEST (PracticeTools, ThePanelSetsTheToolsAndOnlyOffersTheInstrumentsOfThePiece)
{
    PracticeWorld world;
    PracticeTools tools (world.engine);
    tools.pieceOpened (world.id);
    PracticePanel panel (tools);

    juce::StringArray names;
    for (const auto& [name, caption] : PracticePanel::fadeChoices())
        names.add (name);
    EXPECT_TRUE (names.contains ("GROUP_HORNS"));
    EXPECT_TRUE (names.contains ("INSTRUMENT_001"));
    EXPECT_FALSE (names.contains ("SECTION_STRINGS"));
    EXPECT_FALSE (names.contains ("NO_NAME"));

    panel.beats.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (tools.getBeats(), 6);
    panel.spotlightDepth.setValue (-20.0, juce::sendNotificationSync);
    EXPECT_EQ (InstrumentMapper::getInstance()->getSpotlight().getDepthDecibels(), -20.0f);

    panel.fadeNode.setSelectedId (names.indexOf ("GROUP_HORNS") + 1, juce::sendNotificationSync);
    panel.fadeOn.setToggleState (true, juce::sendNotificationSync);
    panel.speedOn.setToggleState (true, juce::sendNotificationSync);
    panel.speedFrom.setValue (80.0, juce::sendNotificationSync);
    EXPECT_TRUE (tools.getTrainerSettings().fadeOn);
    EXPECT_EQ (tools.getTrainerSettings().fadeNode, "GROUP_HORNS");
    EXPECT_TRUE (tools.getTrainerSettings().speedOn);
    EXPECT_EQ (tools.getTrainerSettings().speedFrom, 80);

    const auto saved = PracticeSettings::load();
    EXPECT_EQ (saved.trainers, tools.getTrainerSettings());
    EXPECT_EQ (saved.spotlightDb, -20.0f);
    EXPECT_EQ (saved.beatsFor (world.id), 6);
    InstrumentMapper::getInstance()->getSpotlight().setDepthDecibels (-12.0f);
}
