/*
 * Keeps one catalogue node at full level and lowers the rest by a common factor. The state is the
 * spotlit node and the depth; a change to either rewrites the factors of the whole tree first and
 * tells the listeners afterwards, so a listener already finds the new gains in place. Requests
 * that alter nothing return early without a notice.
 */
#include "audio/Spotlight.h"

#include <cmath>

Spotlight::Spotlight (const juce::OwnedArray<AudioController>& catalogueSections) : sections (catalogueSections) {}

bool Spotlight::belongsToCatalogue (const AudioController& node) const
{
    // Tracks have kind 0; the catalogue's sections, groups and instruments do not.
    if (node.getKind() == 0)
        return false;
    const auto* root = &node;
    while (root->getParent() != nullptr)
        root = root->getParent();
    // Compares the topmost ancestor by address, so a node of another tree is refused even if its
    // name matches.
    return sections.contains (root);
}

bool Spotlight::setNode (AudioController* node)
{
    if (node == spotlit)
        return true;
    if (node == nullptr)
    {
        clear();
        return true;
    }
    if (! belongsToCatalogue (*node) || ! (bool) node->presence.getValue())
        return false;

    spotlit = node;
    writeAllFactors();
    changed();
    return true;
}

bool Spotlight::toggle (AudioController* node)
{
    if (node != nullptr && node == spotlit)
    {
        clear();
        return true;
    }
    return setNode (node);
}

void Spotlight::clear()
{
    if (spotlit == nullptr)
        return;
    spotlit = nullptr;
    writeAllFactors();
    changed();
}

juce::String Spotlight::getNodeDisplayName() const
{
    // A section's only group has no name of its own: it holds what its section holds.
    for (auto* node = spotlit; node != nullptr; node = node->getParent())
        if (node->displayName.toString().isNotEmpty())
            return node->displayName.toString();
    return {};
}

void Spotlight::setDepthDecibels (float decibels)
{
    // NaN would pass through jlimit and then spoil the gain of each node outside the spotlight.
    if (std::isnan (decibels))
        return;
    // The deepest value is the lower bound: -40 becomes -30, and 0 becomes -6.
    const auto limited = juce::jlimit (deepestDecibels, shallowestDecibels, decibels);
    if (limited == depthDecibels)
        return;
    depthDecibels = limited;
    writeAllFactors();
    changed();
}

float Spotlight::getDepthGain() const noexcept
{
    // The default of -12 dB gives about 0.251.
    return std::pow (10.0f, depthDecibels / 20.0f);
}

void Spotlight::refresh()
{
    // The node is read here, so it must still exist when this runs.
    if (spotlit != nullptr && ! (bool) spotlit->presence.getValue())
    {
        clear();
        return;
    }
    writeAllFactors();
}

void Spotlight::writeFactors (AudioController& node, bool insideSpotlight, float otherGain)
{
    // The flag is handed downwards only: a section above a spotlit group gets otherGain itself,
    // while the group and the catalogue nodes below it get 1.
    const bool inside = insideSpotlight || &node == spotlit;
    node.setSpotlightGain (spotlit == nullptr || inside ? 1.0f : otherGain);
    // A track reads its instrument's factor: tracks are left alone.
    for (auto* child : node.getChildren())
        if (child->getKind() != 0)
            writeFactors (*child, inside, otherGain);
}

void Spotlight::writeAllFactors()
{
    const float otherGain = getDepthGain();
    for (auto* section : sections)
        writeFactors (*section, false, otherGain);
}

void Spotlight::changed()
{
    listeners.call ([] (Listener& l) { l.spotlightChanged(); });
}
