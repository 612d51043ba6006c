/*
 * Builds one panel per node of the mix tree, down to the instruments, and arranges the section
 * panels in columns. The constructor walks the catalogue once through addPanels but places
 * nothing; layoutPanels does that and can be repeated, as it is when the filter is switched or a
 * piece change arrives. The panels array owns the components, while sectionPanels merely points at
 * those now placed. Independently of the layout, a timer has the sections recompute their levels.
 */
#include "views/MonitoringWindow.h"

#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"
#include "localisation/SettingsFiles.h"
#include "pieces/GlobalPieceLoader.h"

#include <algorithm>

MonitoringWindow* MonitoringWindow::instance = nullptr;

MonitoringWindow* MonitoringWindow::getInstance()
{
    if (instance == nullptr)
        instance = new MonitoringWindow();
    return instance;
}

void MonitoringWindow::deleteInstance()
{
    delete instance;
}

namespace
{
// Read where it would be, so that a mixer that was never switched leaves no file behind.
juce::File mixerSettings()
{
    return SettingsFiles::folder().getChildFile ("mixer.xml");
}
} // namespace

MonitoringWindow::MonitoringWindow() : VisualisationWindow (Role::mixer, "STAGE_VIEW", switchTimerId)
{
    setVisible (false);
    // Clicks on the bare background fall through to the window behind, which uses them for
    // dragging, while child components still receive theirs.
    setInterceptsMouseClicks (false, true);

    for (auto* section : InstrumentMapper::getInstance()->getSections())
        addPanels (*section);

    // A missing file or entry reads as 0, which shows the whole catalogue.
    onlyPieceInstruments = SettingsFiles::readValue (mixerSettings(), "ONLY_PIECE_INSTRUMENTS").value_or (0) != 0;
    onlyPieceButton.setButtonText (getCaption ("MIXER_ONLY_PIECE_INSTRUMENTS"));
    onlyPieceButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFF131313));
    onlyPieceButton.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFF277FCA));
    onlyPieceButton.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF6B7580));
    onlyPieceButton.setToggleState (onlyPieceInstruments, juce::dontSendNotification);
    // A click on the switch leaves the keyboard focus where it was.
    onlyPieceButton.setWantsKeyboardFocus (false);
    onlyPieceButton.onClick = [this] { setOnlyPieceInstruments (onlyPieceButton.getToggleState()); };
    addAndMakeVisible (onlyPieceButton);

    GlobalPieceLoader::getInstance()->addChangeListener (this);

    setSize (1032, 820);
    startTimer (levelTimerId, levelTickMs);
}

MonitoringWindow::~MonitoringWindow()
{
    // The loader may already be gone at shutdown, and asking for it must not create a new one.
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
        loader->removeChangeListener (this);
    stopTimer (levelTimerId);
    // These are plain pointers into panels, so they are dropped before their targets are deleted.
    sectionPanels.clear();
    // Children first, parents last: OwnedArray deletes from its end, where the children are.
    panels.clear();
    if (instance == this)
        instance = nullptr;
}

void MonitoringWindow::addPanels (AudioController& node)
{
    // A node is added before its children, and the destructor relies on that order: a section, its
    // group and an instrument at indices 0, 1 and 2 are deleted as 2, 1, 0.
    panels.add (new AudioControllerMonitoringComponent (node));
    // Tracks come later, with pieces: instruments' children get no panel.
    if (node.getKind() == InstrumentMapper::instrument || node.getKind() == InstrumentMapper::twoColumnInstrument)
        return;
    for (auto* child : node.getChildren())
        addPanels (*child);
}

void MonitoringWindow::layoutPanels()
{
    // All placed sections are taken out first, so that one the filter now drops does not stay on
    // the view.
    for (auto* panel : sectionPanels)
        removeChildComponent (panel);
    sectionPanels.clear();

    // With no piece open nothing is present, and the whole catalogue shows.
    const auto& sections = InstrumentMapper::getInstance()->getSections();
    const bool anyPresent = std::any_of (sections.begin(), sections.end(),
                                         [] (const AudioController* s) { return (bool) s->presence.getValue(); });
    const bool onlyPresent = onlyPieceInstruments && anyPresent;

    const auto& columns = InstrumentMapper::getInstance()->getColumns();
    for (int c = 0; c < columns.size(); ++c)
    {
        // Columns start at x 16, 272, 528 and so on.
        const int x = 16 + columnSpacing * c;
        int y = 12;
        for (auto* section : columns.getReference (c))
        {
            auto* panel = AudioControllerMonitoringComponent::panelFor (section);
            if (panel == nullptr)
                continue;
            // Skipped before layOut, the only call here that y is passed to, so a hidden section
            // takes no room in its column.
            if (onlyPresent && ! (bool) section->presence.getValue())
            {
                panel->setVisible (false);
                continue;
            }
            panel->layOut (0, y, AudioControllerMonitoringComponent::columnWidth, onlyPresent);
            addAndMakeVisible (panel);
            sectionPanels.add (panel);
            // layOut works at x 0; the panel is moved to its column here and keeps the y it was
            // given. Its height becomes that of the whole view, so the view must have its size
            // before layoutPanels runs.
            panel->setBounds (x, panel->getY(), panel->getWidth() + 32, getHeight());
        }
    }
}

void MonitoringWindow::setOnlyPieceInstruments (bool only)
{
    onlyPieceInstruments = only;
    // A notification would run onClick, which calls this method again.
    onlyPieceButton.setToggleState (only, juce::dontSendNotification);
    SettingsFiles::writeValue (SettingsFiles::file ("mixer.xml"), "MIXER", "ONLY_PIECE_INSTRUMENTS", only ? 1 : 0);
    layoutPanels();
}

void MonitoringWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // With the filter off the layout does not depend on which instruments are present, so there is
    // nothing to redo.
    if (onlyPieceInstruments)
        layoutPanels();
}

void MonitoringWindow::resized()
{
    VisualisationWindow::resized();
    // In the header, beside the close button.
    onlyPieceButton.setSize (10, 22);
    // The fitted width is worked out from the button's height, so the 22 must be set first; the 10
    // is only a placeholder.
    onlyPieceButton.changeWidthToFitText();
    onlyPieceButton.setTopLeftPosition (34, 6);
    onlyPieceButton.toFront (false);
}

void MonitoringWindow::viewTimerCallback (int timerId)
{
    if (timerId != levelTimerId)
        return;
    // Once the catalogue is deleted a late tick does nothing, rather than creating it again.
    if (auto* catalogue = InstrumentMapper::getInstanceWithoutCreating())
        for (auto* section : catalogue->getSections())
            section->computeLevel();
}

void MonitoringWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFEFF1F3));
}
