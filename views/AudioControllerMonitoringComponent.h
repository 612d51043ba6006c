#pragma once

#include "views/AudioControllerMonitoringControls.h"

#include <map>

/** A mixer panel: one per node of the mix tree (section, group, instrument), holding the
    node's row (when the node has a display name) and the panels of its children, laid
    out in one column or, for instruments of two-column groups, in two.

    The metric table gives, per node kind, the label's justification, font style and
    height, the space above the panel, the label's right and left edges and whether the
    panel draws a bracket. Message thread.
*/
class AudioControllerMonitoringComponent : public juce::Component
{
public:
    explicit AudioControllerMonitoringComponent (AudioController& node);
    ~AudioControllerMonitoringComponent() override;

    enum Metric
    {
        labelJustification = 0,
        labelBold = 1,
        labelFontHeight = 2,
        spaceAbove = 3,
        labelRight = 4,
        labelLeft = 5,
        hasFrame = 6
    };

    static constexpr int columnWidth = 224;
    static constexpr int rowHeight = 16;

    /** The metric table: the value of a metric for a node kind. */
    static int metric (Metric, int kind);

    /** Lays the panel out at x and the running y (advanced past the panel), width w, in
        its parent's coordinates. With onlyPresent, the panels of nodes the open piece
        does not have are hidden and take no room. */
    void layOut (int x, int& y, int w, bool onlyPresent = false);

    void paint (juce::Graphics&) override;

    AudioController& getNode() const noexcept { return node; }
    AudioControllerMonitoringControls* getRow() const noexcept { return row.get(); }

    /** The panel of a node, when the mixer made one. */
    static AudioControllerMonitoringComponent* panelFor (const AudioController*);

private:
    AudioController& node;
    juce::Value displayValue;
    std::unique_ptr<AudioControllerMonitoringControls> row;

    static std::map<const AudioController*, AudioControllerMonitoringComponent*>& panels();

    JUCE_DECLARE_NON_COPYABLE (AudioControllerMonitoringComponent)
};
