#pragma once

#include "views/AudioControllerMonitoringComponent.h"
#include "views/VisualisationWindow.h"

/** The mixer view: one panel per section, group and instrument of the mix tree, the
    sections in the catalogue's columns (256 px apart), each row bound to its node.

    Its 50 ms timer asks every section to compute its level, which refreshes the level
    values of the whole tree (the stage's glow follows them too); it runs from creation to
    destruction, shown or not. One per process, created on first use; it must be deleted
    before the catalogue. Message thread.

    A switch in the header shows only the sections, groups and instruments the open piece
    has (the whole catalogue when no piece is open); the choice is kept in the settings
    ("mixer.xml").
*/
class MonitoringWindow : public VisualisationWindow,
                         public juce::ChangeListener
{
public:
    static MonitoringWindow* getInstance();
    static MonitoringWindow* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    ~MonitoringWindow() override;

    /** Places every section panel in its column. */
    void layoutPanels();

    void setOnlyPieceInstruments (bool only);
    bool showsOnlyPieceInstruments() const noexcept { return onlyPieceInstruments; }
    juce::ToggleButton& getOnlyPieceButton() noexcept { return onlyPieceButton; }
    /** A piece was opened or closed: the shown rows follow it. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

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
    juce::ToggleButton onlyPieceButton;
    bool onlyPieceInstruments = false;

    JUCE_DECLARE_NON_COPYABLE (MonitoringWindow)
};
