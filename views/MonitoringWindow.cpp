#include "views/MonitoringWindow.h"

#include "audio/InstrumentMapper.h"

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

MonitoringWindow::MonitoringWindow() : VisualisationWindow (Role::mixer, "STAGE_VIEW", switchTimerId)
{
    setVisible (false);
    setInterceptsMouseClicks (false, true);

    for (auto* section : InstrumentMapper::getInstance()->getSections())
        addPanels (*section);

    setSize (1032, 820);
    startTimer (levelTimerId, levelTickMs);
}

MonitoringWindow::~MonitoringWindow()
{
    stopTimer (levelTimerId);
    sectionPanels.clear();
    // Children first, parents last: OwnedArray deletes from its end, where the children are.
    panels.clear();
    if (instance == this)
        instance = nullptr;
}

void MonitoringWindow::addPanels (AudioController& node)
{
    panels.add (new AudioControllerMonitoringComponent (node));
    // Tracks come later, with pieces: instruments' children get no panel.
    if (node.getKind() == InstrumentMapper::instrument || node.getKind() == InstrumentMapper::twoColumnInstrument)
        return;
    for (auto* child : node.getChildren())
        addPanels (*child);
}

void MonitoringWindow::layoutPanels()
{
    for (auto* panel : sectionPanels)
        removeChildComponent (panel);
    sectionPanels.clear();

    const auto& columns = InstrumentMapper::getInstance()->getColumns();
    for (int c = 0; c < columns.size(); ++c)
    {
        const int x = 16 + columnSpacing * c;
        int y = 12;
        for (auto* section : columns.getReference (c))
        {
            auto* panel = AudioControllerMonitoringComponent::panelFor (section);
            if (panel == nullptr)
                continue;
            panel->layOut (0, y, AudioControllerMonitoringComponent::columnWidth);
            addAndMakeVisible (panel);
            sectionPanels.add (panel);
            panel->setBounds (x, panel->getY(), panel->getWidth() + 32, getHeight());
        }
    }
}

void MonitoringWindow::viewTimerCallback (int timerId)
{
    if (timerId != levelTimerId)
        return;
    if (auto* catalogue = InstrumentMapper::getInstanceWithoutCreating())
        for (auto* section : catalogue->getSections())
            section->computeLevel();
}

void MonitoringWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFEFF1F3));
}
