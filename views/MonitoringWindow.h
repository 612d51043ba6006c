#pragma once

#include "views/AudioControllerMonitoringComponent.h"
#include "views/VisualisationWindow.h"

/** The mixer view: one panel per section, group and instrument of the mix tree, the
    sections in the catalogue's columns (256 px apart), each row bound to its node.

    Its 50 ms timer asks every section to compute its level, which refreshes the level
    values of the whole tree (the stage's glow follows them too); it runs from creation to
    destruction, shown or not. One per process, created on first use; it must be deleted
    before the catalogue. Message thread.
*/
class MonitoringWindow : public VisualisationWindow
{
public:
    static MonitoringWindow* getInstance();
    static MonitoringWindow* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    ~MonitoringWindow() override;

    /** Places every section panel in its column. */
    void layoutPanels();

    const juce::Array<AudioControllerMonitoringComponent*>& getSectionPanels() const noexcept { return sectionPanels; }

    void paint (juce::Graphics&) override;

    static constexpr int levelTimerId = 0;
    static constexpr int switchTimerId = 2;
    static constexpr int levelTickMs = 50;
    static constexpr int columnSpacing = 256;

private:
    MonitoringWindow();
    void addPanels (AudioController& node);
    void viewTimerCallback (int timerId) override;

    static MonitoringWindow* instance;

    juce::OwnedArray<AudioControllerMonitoringComponent> panels;
    juce::Array<AudioControllerMonitoringComponent*> sectionPanels;

    JUCE_DECLARE_NON_COPYABLE (MonitoringWindow)
};
