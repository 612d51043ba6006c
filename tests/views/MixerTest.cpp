/*
 * Checks the mixer window against a mix tree built by ScopedViews: where the panels lie, how rows
 * and tree nodes stay in step, how levels reach the rows, how rows are drawn, and the switch that
 * narrows the mixer to a piece's instruments. Each test makes its own ScopedViews from the same
 * list of present codes, reaches a row through its node, changes one side and reads the other.
 * Clicks and many updates arrive through the message loop, so the tests pump it before reading the
 * result. Where levels matter, the timer is stopped and its callback called by hand.
 */
#include <gtest/gtest.h>

#include "localisation/SettingsFiles.h"
#include "views/MonitoringLookAndFeel.h"
#include "../support/ScopedConfigHome.h"
#include "../support/ScopedViews.h"
#include "../support/MessageLoop.h"

#include <cmath>
#include <limits>

namespace
{
// Pass a node that has a displayed name: unnamed groups have a panel but no row, and the result is
// a reference. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
AudioControllerMonitoringControls& rowOf (AudioController& node)
{
    auto* panel = AudioControllerMonitoringComponent::panelFor (&node);
    EXPECT_NE (panel, nullptr) << node.getName();
    EXPECT_NE (panel->getRow(), nullptr) << node.getName();
    return *panel->getRow();
}

// Expected results below depend on this list. 003 and 004 are the two present flutes behind the
// group's mean level, 101 and 102 put the solo strings among the compact mixer's sections, and 005
// and 009 are left out to serve as absent instruments.
const std::initializer_list<const char*> present { "003", "004", "008", "077", "101", "102" };
} // namespace

TEST (Mixer, OnePanelPerNodeInTheCatalogueColumns)
{
    ScopedViews views (present);
    auto& mixer = views.mixer();
    auto* catalogue = InstrumentMapper::getInstance();

    int nodes = 0;
    // A std::function because the lambda calls itself. The ASSERT inside leaves just the current
    // call, so siblings of a node without a panel are still walked.
    std::function<void (AudioController&)> walk = [&] (AudioController& node) {
        ++nodes;
        auto* panel = AudioControllerMonitoringComponent::panelFor (&node);
        ASSERT_NE (panel, nullptr) << node.getName();
        // Unnamed groups have no row.
        EXPECT_EQ (panel->getRow() != nullptr, node.displayName.toString().isNotEmpty()) << node.getName();
        // The walk stops at either kind of instrument, so anything below one is neither counted
        // nor expected to have a panel.
        if (node.getKind() != InstrumentMapper::instrument && node.getKind() != InstrumentMapper::twoColumnInstrument)
            for (auto* child : node.getChildren())
                walk (*child);
    };
    for (auto* section : catalogue->getSections())
        walk (*section);
    EXPECT_EQ (nodes, 10 + 24 + 157);

    mixer.setSize (1032, 820);
    mixer.layoutPanels();
    ASSERT_EQ (mixer.getSectionPanels().size(), 10);
    for (auto* panel : mixer.getSectionPanels())
    {
        const auto& columns = catalogue->getColumns();
        // A section found in no column keeps -1, which makes the expected x 16 - 256 = -240 and
        // fails the check. Column 2 gives 16 + 512 = 528.
        int column = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.getReference (c).contains (&panel->getNode()))
                column = c;
        EXPECT_EQ (panel->getX(), 16 + 256 * column) << panel->getNode().getName();
        EXPECT_EQ (panel->getWidth(), 256);
        EXPECT_EQ (panel->getHeight(), 820);
    }

    // A one-column group: header row, then one 16 px row per instrument, labelled with
    // the instrument's name and right-aligned.
    auto* flutes = AudioControllerMonitoringComponent::panelFor (views.node ("003").getParent());
    auto* flute1 = AudioControllerMonitoringComponent::panelFor (&views.node ("003"));
    EXPECT_EQ (flutes->getRow()->getBounds(), juce::Rectangle<int> (0, 5, 224, 16));
    // Rows start at 21, the 5 px inset plus the 16 px header, so the third one lies at 21 + 32 =
    // 53.
    EXPECT_EQ (flute1->getBounds(), juce::Rectangle<int> (0, 21 + 2 * 16, 224, 16)); // the third of the group
    // Seven rows give 143 px. The last row ends at 21 + 112 = 133, which leaves 10 px free below
    // it.
    EXPECT_EQ (flutes->getHeight(), 16 + 7 * 16 + 15);
    EXPECT_EQ (flute1->getRow()->nameLabel.getText(), views.node ("003").displayName.toString());
    EXPECT_EQ (flute1->getRow()->nameLabel.getJustificationType(), juce::Justification::centredRight);
    // The slider ends at 176 + 48 = 224, the row's right edge. Solo and mute touch each other at
    // 144, and 16 px stay free between mute and slider.
    EXPECT_EQ (flute1->getRow()->volumeSlider.getBounds(), juce::Rectangle<int> (176, 0, 48, 16));
    EXPECT_EQ (flute1->getRow()->muteButton.getBounds(), juce::Rectangle<int> (144, 0, 16, 16));
    EXPECT_EQ (flute1->getRow()->soloButton.getBounds(), juce::Rectangle<int> (128, 0, 16, 16));

    // The split violins: 14 soloists in two columns of 7, numbered 1 to 14.
    auto* soloGroup = AudioControllerMonitoringComponent::panelFor (views.node ("101").getParent());
    ASSERT_NE (soloGroup, nullptr);
    const auto& soloists = soloGroup->getNode().getChildren();
    ASSERT_EQ (soloists.size(), 14u);
    for (size_t i = 0; i < soloists.size(); ++i)
    {
        // Columns fill downwards, not across: i = 6 is the last on the left at y = 117, and i = 7
        // starts the right column at x = 112, y = 21.
        auto* panel = AudioControllerMonitoringComponent::panelFor (soloists[i]);
        const bool left = i < 7;
        EXPECT_EQ (panel->getX(), left ? 0 : 112) << i;
        EXPECT_EQ (panel->getWidth(), 112) << i;
        EXPECT_EQ (panel->getY(), 21 + 16 * (int) (left ? i : i - 7)) << i;
        EXPECT_EQ (panel->getRow()->nameLabel.getText(), juce::String ((int) i + 1));
        EXPECT_EQ (panel->getRow()->nameLabel.getBounds().getRight(), 19);
    }
    // Two columns of seven need the same 143 px as one column of seven, although there are twice
    // as many instruments.
    EXPECT_EQ (soloGroup->getHeight(), 16 + 7 * 16 + 15);

    // An unnamed group (the saxophones) has no header but keeps the inset and the space.
    auto* saxes = AudioControllerMonitoringComponent::panelFor (views.node ("055").getParent());
    EXPECT_EQ (saxes->getRow(), nullptr);
    auto* firstSax = AudioControllerMonitoringComponent::panelFor (saxes->getNode().getChildren().front());
    EXPECT_EQ (firstSax->getY(), 5);
}

TEST (Mixer, RowsAreBoundBothWaysToTheMixTree)
{
    ScopedViews views (present);
    views.mixer().layoutPanels();
    auto& flutes = *views.node ("003").getParent();
    auto& flute = rowOf (views.node ("003"));
    auto& group = rowOf (flutes);

    // A click on the group's mute mutes the group and, through the tree, its rows.
    group.muteButton.triggerClick();
    // triggerClick posts its click as a message, so nothing has changed until the loop has run.
    MessageLoop::pump (30);
    EXPECT_TRUE (flutes.isMute());
    EXPECT_TRUE (views.node ("004").isMute());
    EXPECT_TRUE (flute.muteButton.getToggleState());
    group.muteButton.triggerClick();
    MessageLoop::pump (30);
    EXPECT_FALSE (flute.muteButton.getToggleState());

    flute.soloButton.triggerClick();
    MessageLoop::pump (30);
    EXPECT_TRUE (views.node ("003").isSolo());
    EXPECT_TRUE (AudioController::isAnySolo());
    views.node ("003").setSolo (false);
    // No pump here: the button has to follow a solo change made on the node at once.
    EXPECT_FALSE (flute.soloButton.getToggleState());

    // Volume: the slider writes what the user sets; the node's value shows clamped.
    flute.volumeSlider.setValue (-12.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) views.node ("003").volume.getValue(), -12.5);
    views.node ("003").volume = 6.0;
    EXPECT_DOUBLE_EQ (flute.volumeSlider.getValue(), 6.0);

    // Absent instruments show disabled rows; the controls follow controls-enabled.
    EXPECT_TRUE (flute.isEnabled());
    // 005 is in the catalogue but not among the present codes.
    EXPECT_FALSE (rowOf (views.node ("005")).isEnabled());
    // Set on the group but checked on a child's row, so the setting has to travel down the tree.
    // The name label stays enabled.
    flutes.setControlsEnabled (false);
    MessageLoop::pump (30);
    EXPECT_FALSE (flute.volumeSlider.isEnabled());
    EXPECT_FALSE (flute.muteButton.isEnabled());
    EXPECT_TRUE (flute.nameLabel.isEnabled());
    flutes.setControlsEnabled (true);
    MessageLoop::pump (30);
    EXPECT_TRUE (flute.soloButton.isEnabled());
}

// The slider covers -50 to 15, while a node may hold any double. Showing an outside value must not
// send the clamped one back, or merely displaying 30 would turn the stored volume into 15.
TEST (Mixer, TheSliderNeverWritesAClampedOrNonFiniteVolumeBack)
{
    ScopedViews views (present);
    views.mixer().layoutPanels();
    auto& node = views.node ("003");
    auto& row = rowOf (node);

    const struct
    {
        double stored, shown;
    } volumes[] = {
        { 30.0, 15.0 },                                          // above the slider: shown at the top
        { -60.0, -50.0 },                                        // below it
        { -std::numeric_limits<double>::infinity(), -50.0 },     // silence
        { 3.0, 3.0 },
    };
    // The order matters: 3.0 comes last, and the NaN check after the loop expects the slider to be
    // still there.
    for (const auto& v : volumes)
    {
        node.volume = v.stored;
        MessageLoop::pump (30);
        EXPECT_DOUBLE_EQ (row.volumeSlider.getValue(), v.shown) << v.stored;
        // An exact comparison, which also holds for minus infinity. NaN is unequal to itself and
        // needs isnan below.
        EXPECT_EQ ((double) node.volume.getValue(), v.stored) << "the node's volume was rewritten";
    }

    // NaN leaves the slider where it was and is not written back.
    node.volume = std::numeric_limits<double>::quiet_NaN();
    MessageLoop::pump (30);
    EXPECT_DOUBLE_EQ (row.volumeSlider.getValue(), 3.0);
    EXPECT_TRUE (std::isnan ((double) node.volume.getValue()));
}

TEST (Mixer, LevelsComeFromTheTimerAndSmallChangesAreIgnored)
{
    ScopedViews views (present);
    auto& mixer = views.mixer();
    mixer.layoutPanels();
    // The 50 ms level tick driven by hand; the level values then tell the rows.
    mixer.stopTimer (MonitoringWindow::levelTimerId);
    // The callback reads the meters and the pump then delivers the new levels to the rows. With
    // the timer stopped, pumping cannot slip in another tick.
    auto tick = [&] {
        mixer.timerCallback (MonitoringWindow::levelTimerId);
        MessageLoop::pump (20);
    };
    auto& tracks = *views.tracks.list;
    // The other present flute stays at 0, so the group shows (0.8 + 0) / 2 = 0.4. Averaging all
    // seven flutes of the group would give about 0.11.
    tracks.tracks[0]->meter = 0.8f; // flute 1

    tick();
    auto& flute = rowOf (views.node ("003"));
    EXPECT_NEAR (flute.volumeSlider.getLevel(), 0.8f, 1e-6);
    // The group shows the mean of its present instruments.
    EXPECT_NEAR (rowOf (*views.node ("003").getParent()).volumeSlider.getLevel(), 0.4f, 1e-6);
    EXPECT_EQ (rowOf (views.node ("077")).volumeSlider.getLevel(), 0.0f);

    // A step of 0.0005 from the shown 0.8 is dropped. The next value is 0.002 away from 0.8 and
    // gets through.
    tracks.tracks[0]->meter = 0.8005f;
    tick();
    EXPECT_NEAR (flute.volumeSlider.getLevel(), 0.8f, 1e-6);
    tracks.tracks[0]->meter = 0.802f;
    tick();
    EXPECT_NEAR (flute.volumeSlider.getLevel(), 0.802f, 1e-6);
}

TEST (Mixer, TheLevelBarAndDisabledRowsAreDrawn)
{
    ScopedViews views (present);
    views.mixer().layoutPanels();

    // The bar's colours along a full level, and nothing of it at level 0.
    juce::Image image (juce::Image::ARGB, 100, 10, true);
    {
        // The Graphics lives in its own block so that drawing is finished before pixels are read.
        juce::Graphics g (image);
        MonitoringLookAndFeel::drawLevelBar (g, { 0.0f, 0.0f, 100.0f, 10.0f }, 1.0f);
    }
    // Allows 6 steps per channel, since a sampled pixel need not fall exactly on a gradient's
    // colour stop, but demands full opacity.
    auto near = [] (juce::Colour a, juce::uint32 expected) {
        const juce::Colour b (expected);
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
               && std::abs (a.getBlue() - b.getBlue()) <= 6 && a.getAlpha() == 255;
    };
    EXPECT_TRUE (near (image.getPixelAt (0, 5), MonitoringLookAndFeel::lowLevelColour));
    EXPECT_TRUE (near (image.getPixelAt (50, 5), MonitoringLookAndFeel::middleLevelColour));
    EXPECT_TRUE (near (image.getPixelAt (99, 5), MonitoringLookAndFeel::highLevelColour));
    juce::Image half (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (half);
        MonitoringLookAndFeel::drawLevelBar (g, { 0.0f, 0.0f, 100.0f, 10.0f }, 0.3f);
    }
    // Level 0.3 fills 30 of the 100 px, so x = 25 is inside the bar and x = 35 beyond it.
    EXPECT_GT (half.getPixelAt (25, 5).getAlpha(), 200);
    EXPECT_EQ (half.getPixelAt (35, 5).getAlpha(), 0);

    // A present row is drawn fully opaque; an absent one at 40 %.
    auto snapshotAlpha = [] (AudioControllerMonitoringControls& row) {
        const auto shot = row.volumeSlider.createComponentSnapshot (row.volumeSlider.getLocalBounds());
        return shot.getPixelAt (shot.getWidth() / 2, shot.getHeight() / 2).getAlpha();
    };
    EXPECT_EQ (snapshotAlpha (rowOf (views.node ("003"))), 255);
    // 40 % of 255 is 102.
    EXPECT_NEAR (snapshotAlpha (rowOf (views.node ("005"))), 102, 2);
}

// The switch shows only what the piece has, keeps the desks' numbers, and is remembered.
TEST (Mixer, OnlyThePiecesInstrumentsOnAskingAndTheChoiceIsKept)
{
    // Outlives both sets of views, so the choice saved by the first mixer is there for the second
    // to read.
    ScopedConfigHome config;
    {
        ScopedViews views (present);
        auto& mixer = views.mixer();
        mixer.setSize (1032, 820);
        mixer.layoutPanels();
        EXPECT_FALSE (mixer.showsOnlyPieceInstruments());
        EXPECT_EQ (mixer.getSectionPanels().size(), 10);
        // Visible up to the mixer, which is not on the screen.
        auto shown = [&] (juce::Component* c) {
            // Climbs the parents and fails at the first hidden one. Ending on null instead of the
            // mixer means the component is not inside it, which also counts as not shown.
            for (; c != nullptr && c != &mixer; c = c->getParentComponent())
                if (! c->isVisible())
                    return false;
            return c == &mixer;
        };
        auto shownRows = [&] {
            int rows = 0;
            for (auto* node : AudioController::allNodes())
                if (auto* panel = AudioControllerMonitoringComponent::panelFor (node))
                    if (panel->getRow() != nullptr && shown (panel->getRow()))
                        ++rows;
            return rows;
        };
        // Counted before the switch is touched: the baseline for the compact view and for the way
        // back.
        const int everything = shownRows();

        mixer.getOnlyPieceButton().setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (mixer.showsOnlyPieceInstruments());
        juce::StringArray sections;
        for (auto* panel : mixer.getSectionPanels())
            sections.add (panel->getNode().getName());
        // Sorted so that the comparison does not depend on the order of the panels.
        sections.sort (false);
        EXPECT_EQ (sections.joinIntoString (" "), "SECTION_SOLO_STRINGS SECTION_STRINGS SECTION_WOODWINDS");
        const int compact = shownRows();
        EXPECT_LT (compact, everything / 5);
        for (auto* code : present)
        {
            auto* panel = AudioControllerMonitoringComponent::panelFor (&views.node (code));
            EXPECT_TRUE (panel->getRow() != nullptr && shown (panel->getRow())) << code;
        }
        // 009 is absent while 008 of the same section is present, so single rows are hidden too,
        // not just whole sections.
        EXPECT_FALSE (shown (AudioControllerMonitoringComponent::panelFor (&views.node ("009"))));
        // Solo desks keep their numbers: 102 is the second desk of its group.
        EXPECT_EQ (AudioControllerMonitoringComponent::panelFor (&views.node ("102"))->getRow()->nameLabel.getText(), "2");

        mixer.getOnlyPieceButton().setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (shownRows(), everything);
        // Left on when this mixer goes away. Off is the starting state, so finding it off later
        // would not prove that anything was saved.
        mixer.getOnlyPieceButton().setToggleState (true, juce::sendNotificationSync);
    }
    // A new mixer (the next start) shows what was chosen.
    ScopedViews views (present);
    EXPECT_TRUE (views.mixer().showsOnlyPieceInstruments());
    // Switched by the setter this time, not the button; it too has to reach the settings file, as
    // 0.
    views.mixer().setOnlyPieceInstruments (false);
    EXPECT_EQ (SettingsFiles::readValue (config.settings ("mixer.xml"), "ONLY_PIECE_INSTRUMENTS"), std::optional<int> (0));
}
