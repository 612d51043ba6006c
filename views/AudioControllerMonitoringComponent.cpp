/*
 * Arranges the mixer panels by walking the node tree and looking up each child's panel in a shared
 * map from node to panel. Panels register themselves when constructed, and layOut skips nodes
 * without one, so the panels of a subtree must exist before it is laid out. layOut also makes them
 * child components, sets the label texts and advances the caller's y, which is how siblings stack
 * up.
 */
#include "views/AudioControllerMonitoringComponent.h"

#include "audio/InstrumentMapper.h"

#include <vector>

namespace
{
constexpr juce::uint32 frameColour = 0xFFDADEE2;
} // namespace

std::map<const AudioController*, AudioControllerMonitoringComponent*>& AudioControllerMonitoringComponent::panels()
{
    static std::map<const AudioController*, AudioControllerMonitoringComponent*> map;
    return map;
}

AudioControllerMonitoringComponent* AudioControllerMonitoringComponent::panelFor (const AudioController* node)
{
    const auto found = panels().find (node);
    // A lookup with find leaves the map alone, where operator[] would add a null entry for an
    // unknown node.
    return found != panels().end() ? found->second : nullptr;
}

AudioControllerMonitoringComponent::AudioControllerMonitoringComponent (AudioController& n) : node (n)
{
    setInterceptsMouseClicks (false, true);
    // No listener is attached: a change of the node's display value takes effect at the next
    // layOut.
    displayValue.referTo (node.display);
    // Decided once: a node whose display name is empty now has no row later either, and getRow
    // returns null for it.
    if (node.displayName.toString().isNotEmpty())
        row = std::make_unique<AudioControllerMonitoringControls> (node);
    panels()[&node] = this;
}

AudioControllerMonitoringComponent::~AudioControllerMonitoringComponent()
{
    // A second panel for the same node replaces the map entry, so the older one must not erase an
    // entry that now points to the newer.
    if (auto found = panels().find (&node); found != panels().end() && found->second == this)
        panels().erase (found);
}

int AudioControllerMonitoringComponent::metric (Metric which, int kind)
{
    using K = InstrumentMapper::Kind;
    switch (which)
    {
        case labelJustification: return kind == K::twoColumnInstrument || kind == K::instrument ? 1 : 0;
        case labelBold: return kind == K::shownSection ? 1 : 0;
        case labelFontHeight: return kind == K::shownSection ? 13 : 12;
        case spaceAbove:
            if (kind == K::shownSection)
                return 32;
            return kind == K::hiddenSection || kind == K::twoColumnInstrument || kind == K::instrument ? 0 : 16;
        case labelRight: return kind == K::twoColumnInstrument ? 19 : columnWidth - 112;
        case labelLeft: return kind == K::twoColumnInstrument ? 0 : 5;
        case hasFrame: return kind == K::group ? 1 : 0;
    }
    return 0;
}

// Children are placed in this panel's own coordinates and y in the parent's. Take a group at y 100
// with its row shown and two childless instruments with visible rows: margin 16 puts top at 116,
// the row ends at 21 inside the panel and the instruments at 53. y then becomes 100 + 16 + 53 - 5
// = 164.
void AudioControllerMonitoringComponent::layOut (int x, int& y, int w, bool onlyPresent)
{
    const int kind = node.getKind();
    const int inset = metric (hasFrame, kind) != 0 ? 5 : 0;
    const int margin = metric (spaceAbove, kind);
    const int top = y + margin;

    int inner = inset;
    if (row != nullptr && (bool) displayValue.getValue())
    {
        addAndMakeVisible (*row);
        row->setBounds (0, inset, w, rowHeight);
        inner = inset + rowHeight;
    }
    else if (row != nullptr)
    {
        row->setVisible (false);
    }

    int runningY = inner, lowest = inner;
    const auto& children = node.getChildren();

    // The children that take a place: all of them, or only those of the open piece.
    std::vector<int> placed;
    for (int i = 0; i < (int) children.size(); ++i)
    {
        auto* child = panelFor (children[(size_t) i]);
        if (child == nullptr)
            continue;
        // A hidden child keeps its old bounds and is not laid out; once its node is present again,
        // the loop below places and shows it.
        if (onlyPresent && ! (bool) children[(size_t) i]->presence.getValue())
            child->setVisible (false);
        else
            placed.push_back (i);
    }
    const int n = (int) placed.size();

    for (int p = 0; p < n; ++p)
    {
        const int i = placed[(size_t) p];
        auto* child = panelFor (children[(size_t) i]);

        if (children[(size_t) i]->getKind() == InstrumentMapper::twoColumnInstrument)
        {
            const int half = (int) (w * 0.5);
            // The first half of the placed children goes left, with the odd one included: of 5,
            // positions 0 to 2 go left and 3 and 4 go right.
            if (n * 0.5 > p)
            {
                child->layOut (x, runningY, half, onlyPresent);
                if (p + 1 >= n * 0.5)
                {
                    // The left column's height is saved before runningY returns to the top, since
                    // the right column may be shorter.
                    lowest = std::max (lowest, runningY);
                    runningY = inner;
                }
            }
            else
            {
                child->layOut ((int) (x + w * 0.5), runningY, half, onlyPresent);
            }
            // The desk's number, whichever desks are shown.
            if (auto* childRow = child->getRow())
                childRow->setLabelText (juce::String (i + 1));
        }
        else
        {
            child->layOut (x, runningY, w, onlyPresent);
            if (auto* childRow = child->getRow())
                childRow->setLabelText (children[(size_t) i]->displayName.toString());
        }

        if (child->getParentComponent() != this)
            addAndMakeVisible (*child);
        child->setVisible (true);
        lowest = std::max (lowest, runningY);
    }

    y += margin + lowest - inset;
    // The frame extends beyond the room counted in y. In the group above, the bounds run from 111
    // to 174 while the next panel starts counting at 164, and that panel's own space above has to
    // keep the two apart.
    setBounds (x, top - inset, w, y - top + 3 * inset);
}

void AudioControllerMonitoringComponent::paint (juce::Graphics& g)
{
    if (metric (hasFrame, node.getKind()) == 0)
        return;

    const auto& children = node.getChildren();
    // The arms of the bracket end at the right edge of the first child's label: 19 for two-column
    // instruments, 224 - 112 = 112 for the other kinds.
    const float a = (float) metric (labelRight, children.empty() ? 0 : children.front()->getKind());
    const float h = (float) getHeight();

    juce::Path bracket;
    bracket.startNewSubPath (a, 3.0f);
    bracket.lineTo (3.0f, 3.0f);
    bracket.lineTo (3.0f, h - 3.0f);
    bracket.lineTo (a, h - 3.0f);
    g.setColour (juce::Colour (frameColour));
    g.strokePath (bracket.createPathWithRoundedCorners (3.0f), juce::PathStrokeType (1.0f));
}
