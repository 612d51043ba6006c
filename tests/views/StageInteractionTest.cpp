#include <gtest/gtest.h>

#include "views/OrchestraWindowInstrumentPiano.h"
#include "../support/ScopedViews.h"
#include "../support/MessageLoop.h"

namespace
{
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
{
    const juce::Point<float> centre (c.getWidth() * 0.5f, c.getHeight() * 0.5f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
}

// Woodwinds (flutes, oboes), a saxophone and violins I are in the piece.
const std::initializer_list<const char*> present { "003", "004", "008", "055", "077", "078" };
} // namespace

TEST (StageInteraction, ClicksSoloTheGroupTheInstrumentOrTheSection)
{
    const auto none = juce::ModifierKeys();
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

    const struct
    {
        const char* clicked;
        juce::ModifierKeys mods;
        std::vector<const char*> soloed; // instrument codes soloed afterwards
    } cases[] = {
        { "003", none, { "003", "004" } },                      // the flutes
        { "003", alt, { "003" } },                              // that flute
        { "003", shift, { "003", "004", "008" } },              // the woodwinds
        { "003", ctrlShift, { "003", "004", "008" } },          // Shift wins over Ctrl
        { "003", ctrl, {} },                                    // nothing
        { "055", none, { "055" } },                             // an unnamed group: the saxes
        { "077", none, { "077", "078" } },
    };

    for (const auto& c : cases)
    {
        ScopedViews views (present);
        auto& stage = views.stage();
        auto* tile = stage.findTile (juce::String ("INSTRUMENT_") + c.clicked);
        tile->mouseDown (pressOn (*tile, c.mods));

        for (auto* code : present)
        {
            const bool expected = std::find_if (c.soloed.begin(), c.soloed.end(), [&] (auto* s) { return juce::String (s) == code; })
                                  != c.soloed.end();
            EXPECT_EQ (views.node (code).isSolo(), expected) << c.clicked << " mods " << c.mods.getRawFlags() << " " << code;
        }
        // A click never mutes.
        for (auto* code : present)
            EXPECT_FALSE (views.node (code).isMute());

        // The same click again undoes it.
        tile->mouseDown (pressOn (*tile, c.mods));
        for (auto* code : present)
            EXPECT_FALSE (views.node (code).isSolo()) << c.clicked << " second click " << code;
    }
}

// Ctrl spotlights what a plain click would solo, the group; the same click again turns it
// off, and another tile's moves it. No solo or mute changes; Shift (the section) and Alt
// (the instrument) still solo with Ctrl held.
TEST (StageInteraction, CtrlClicksSpotlightTheGroup)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    const struct
    {
        const char* clicked;
        juce::ModifierKeys mods;
        int levelsUp; // the spotlit node: the instrument's group
    } cases[] = {
        { "003", ctrl, 1 }, // the flutes
        { "055", ctrl, 1 }, // the saxes' only group
        { "077", ctrl, 1 }, // violins I
    };

    for (const auto& c : cases)
    {
        ScopedViews views (present);
        auto& spotlight = InstrumentMapper::getInstance()->getSpotlight();
        auto* tile = views.stage().findTile (juce::String ("INSTRUMENT_") + c.clicked);
        AudioController* expected = &views.node (c.clicked);
        for (int i = 0; i < c.levelsUp; ++i)
            expected = expected->getParent();

        tile->mouseDown (pressOn (*tile, c.mods));
        EXPECT_EQ (spotlight.getNode(), expected) << c.clicked << " mods " << c.mods.getRawFlags();
        for (auto* code : present)
        {
            EXPECT_FALSE (views.node (code).isSolo()) << c.clicked << " " << code;
            EXPECT_FALSE (views.node (code).isMute()) << c.clicked << " " << code;
        }

        tile->mouseDown (pressOn (*tile, c.mods));
        EXPECT_FALSE (spotlight.isOn()) << c.clicked << " second click";
    }

    ScopedViews views (present);
    auto& spotlight = InstrumentMapper::getInstance()->getSpotlight();
    auto* flute = views.stage().findTile ("INSTRUMENT_003");
    auto* violin = views.stage().findTile ("INSTRUMENT_077");
    flute->mouseDown (pressOn (*flute, ctrl));
    violin->mouseDown (pressOn (*violin, ctrl));
    EXPECT_EQ (spotlight.getNode(), views.node ("077").getParent());

    // Shift and Alt still win: the section's solo, the instrument's, the spotlight left
    // where it was.
    flute->mouseDown (pressOn (*flute, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_TRUE (views.node ("003").getParent()->getParent()->isSolo());
    EXPECT_EQ (spotlight.getNode(), views.node ("077").getParent());
    violin->mouseDown (pressOn (*violin, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier)));
    EXPECT_TRUE (views.node ("077").isSolo());
    EXPECT_FALSE (views.node ("078").isSolo());
    EXPECT_EQ (spotlight.getNode(), views.node ("077").getParent());
}

TEST (StageInteraction, SoloDimsTheOthersAndMuteSwapsThePicture)
{
    ScopedViews views (present);
    auto& stage = views.stage();
    auto* violin = stage.findTile ("INSTRUMENT_077");
    auto* secondViolin = stage.findTile ("INSTRUMENT_078");
    auto* flute = stage.findTile ("INSTRUMENT_003");
    auto* absentOboe = stage.findTile ("INSTRUMENT_009");

    violin->mouseDown (pressOn (*violin, {}));
    MessageLoop::pump (30);
    EXPECT_FLOAT_EQ (violin->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (secondViolin->getAlpha(), 1.0f);
    EXPECT_NEAR (flute->getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR (absentOboe->getAlpha(), 0.5f, 0.01f);

    violin->mouseDown (pressOn (*violin, {}));
    MessageLoop::pump (30);
    for (auto* tile : { violin, secondViolin, flute, absentOboe })
        EXPECT_FLOAT_EQ (tile->getAlpha(), 1.0f);

    // Muting (as the mixer does) swaps to the muted picture at once; a kit draws all its
    // pictures muted.
    EXPECT_FALSE (flute->showsMutedPicture());
    views.node ("003").setMute (true);
    EXPECT_TRUE (flute->showsMutedPicture());
    views.node ("003").setMute (false);
    EXPECT_FALSE (flute->showsMutedPicture());

    ScopedViews::Tracks& tracks = views.tracks;
    tracks.attach (views.node ("072"));
    auto* keyboard = dynamic_cast<OrchestraWindowInstrumentPiano*> (stage.findTile ("INSTRUMENT_072"));
    views.node ("072").setMute (true);
    for (const auto& picture : keyboard->getPalette())
        EXPECT_TRUE (picture.muted) << picture.name;
    views.node ("072").setMute (false);
    EXPECT_FALSE (keyboard->getPalette()[keyboard->getContent()[0]].muted);
}

TEST (StageInteraction, TheGlowFollowsTheLevel)
{
    ScopedViews views (present);
    auto* flute = views.stage().findTile ("INSTRUMENT_003");

    const struct
    {
        double level;
        float red, blue;
    } levels[] = { { 0.0, 0.0f, 0.1f }, { 0.15, 0.0f, 0.55f }, { 0.3, 0.09f, 1.0f }, { 0.65, 0.3f, 0.0f }, { 2.0, 1.0f, 0.0f } };

    for (const auto& l : levels)
    {
        views.node ("003").level = l.level + 1e-9; // a change even when the value repeats
        MessageLoop::pump (10);
        EXPECT_NEAR (flute->getRedGlow(), l.red, 1e-5) << l.level;
        EXPECT_NEAR (flute->getBlueGlow(), l.blue, 1e-5) << l.level;
    }

    // With the activity button off, levels give no glow.
    views.stage().getActivityButton().triggerClick();
    MessageLoop::pump (30);
    views.node ("003").level = 0.3;
    MessageLoop::pump (10);
    EXPECT_EQ (flute->getRedGlow(), 0.0f);
    EXPECT_EQ (flute->getBlueGlow(), 0.0f);
}

TEST (StageInteraction, TheNameShowsUnderTheHoveredTile)
{
    ScopedViews views (present);
    auto& stage = views.stage();
    stage.setSize (1032, 820);
    auto* flute = stage.findTile ("INSTRUMENT_003");
    stage.stopTimer (OrchestraWindow::stageTimerId);
    auto tick = [&] { stage.timerCallback (OrchestraWindow::stageTimerId); };
    flute->mouseEnter (pressOn (*flute, {}));
    tick();
    auto& label = stage.getNameLabel();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), views.node ("003").displayName.toString());
    const auto area = stage.getLocalArea (flute, flute->getLocalBounds());
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> ((int) (area.getX() + area.getWidth() / 2 - 60.0), area.getBottom() - 20, 120, 20));

    flute->mouseExit (pressOn (*flute, {}));
    tick();
    EXPECT_FALSE (label.isVisible());

    // A tile destroyed while hovered leaves no dangling name.
    stage.applyPositions (*juce::parseXML (R"(<POSITIONS_INSTRUMENTS_GRID><INSTRUMENT code="INSTRUMENT_003" pos="1 1"/>
        <INSTRUMENT code="INSTRUMENT_003" pos="2 2"/></POSITIONS_INSTRUMENTS_GRID>)"));
    auto* copy = stage.getCopies()[0];
    copy->mouseEnter (pressOn (*copy, {}));
    stage.applyPositions (*juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID/>"));
    EXPECT_EQ (stage.getGrid().hoveredTile, nullptr);
    tick();
    EXPECT_FALSE (label.isVisible());
}

TEST (StageInteraction, TheRevealEndsWithEveryShownTileOpaque)
{
    ScopedViews views (present);
    auto* container = ControllerWindowsContainer::getInstance();
    auto& stage = views.stage();
    // A tile off the grid, and one that is never first in its cell (the second violin desk
    // behind the first at 8 11), would never start with their rows.
    stage.applyPositions (*juce::parseXML (R"(<POSITIONS_INSTRUMENTS_GRID>
        <INSTRUMENT code="INSTRUMENT_003" pos="-5 30"/><INSTRUMENT code="INSTRUMENT_078" pos="8 11"/>
        </POSITIONS_INSTRUMENTS_GRID>)"));

    container->setVisible (true); // not on the desktop: the reveal runs all the same
    EXPECT_EQ (stage.getRevealRow(), 0);
    for (auto* tile : stage.getTiles())
    {
        if (tile->isVisible())
        {
            EXPECT_EQ (tile->getAlpha(), 0.0f);
        }
    }

    // The 65 ms ticks driven by hand, one row each from the front (row 14) to the back.
    stage.stopTimer (OrchestraWindow::stageTimerId);
    auto tick = [&] (int times) {
        for (int i = 0; i < times; ++i)
            stage.timerCallback (OrchestraWindow::stageTimerId);
    };
    auto* front = stage.findTile ("INSTRUMENT_136"); // 1 x 1 at row 12: the third tick
    auto* middle = stage.findTile ("INSTRUMENT_004"); // 1 x 1 at row 8: the seventh
    tick (2);
    EXPECT_FALSE (front->isFadingIn());
    tick (1);
    EXPECT_TRUE (front->isFadingIn());
    tick (3);
    EXPECT_FALSE (middle->isFadingIn());
    tick (1);
    EXPECT_TRUE (middle->isFadingIn());
    tick (7);
    EXPECT_EQ (stage.getRevealRow(), 14);
    EXPECT_FALSE (stage.findTile ("INSTRUMENT_078")->isFadingIn()); // never first in its cell
    tick (1);
    EXPECT_EQ (stage.getRevealRow(), -1);
    EXPECT_TRUE (stage.findTile ("INSTRUMENT_078")->isFadingIn());
    EXPECT_TRUE (stage.findTile ("INSTRUMENT_003")->isFadingIn()); // off the grid

    // Each fade takes 12 ticks of 50 ms; the tiles' own timers run them.
    MessageLoop::runUntil ([&] {
        for (auto* tile : stage.getTiles())
            if (tile->isFadingIn())
                return false;
        return true;
    }, 5000);

    int shown = 0;
    for (auto* tile : stage.getTiles())
        if (tile->isVisible())
        {
            ++shown;
            EXPECT_FLOAT_EQ (tile->getAlpha(), 1.0f) << tile->getInstrument().getName();
        }
    EXPECT_EQ (shown, stage.getTiles().size());
    container->setVisible (false);
}

// A solo set while the stage was hidden (a bookmark recalled from the player window) shows
// once the stage is: the reveal fades every tile to its look, not to opaque.
TEST (StageInteraction, TheRevealShowsASoloSetWhileTheStageWasHidden)
{
    ScopedViews views (present);
    auto* container = ControllerWindowsContainer::getInstance();
    auto& stage = views.stage();
    container->setVisible (false);
    views.node ("003").setSolo (true);
    MessageLoop::pump (30);

    container->setVisible (true);
    stage.stopTimer (OrchestraWindow::stageTimerId);
    for (int i = 0; i < StageGrid::rows + 1; ++i)
        stage.timerCallback (OrchestraWindow::stageTimerId);
    MessageLoop::runUntil ([&] {
        for (auto* tile : stage.getTiles())
            if (tile->isFadingIn())
                return false;
        return true;
    }, 5000);

    for (auto* tile : stage.getTiles())
    {
        if (! tile->isVisible())
            continue;
        if (tile->getInstrument().getName() == "INSTRUMENT_003")
            EXPECT_FLOAT_EQ (tile->getAlpha(), 1.0f);
        else
            EXPECT_NEAR (tile->getAlpha(), 0.5f, 0.01f) << tile->getInstrument().getName();
    }
    views.node ("003").setSolo (false);
    container->setVisible (false);
}
