/*
 * Builds the text by walking each section's tree twice, once for solo and once for mute, with the
 * switch passed as a pointer to member so that both walks share one path. A walk stops at the
 * highest named node that is wholly on, which keeps the nodes below it out of the list. The names
 * are then cut to the limit, and the parts that are not empty are joined into one line.
 */
#include "audio/MixSummary.h"

#include "audio/AudioController.h"
#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"

namespace
{
using Switch = juce::Value AudioController::*;

bool isPresent (const AudioController& node)
{
    return (bool) node.presence.getValue();
}

bool isTrack (const AudioController& node)
{
    return node.getKind() == 0;
}

/** The node is switched on and so is every present node below it. */
bool whollyOn (const AudioController& node, Switch which)
{
    if (! (bool) (node.*which).getValue())
        return false;
    for (auto* child : node.getChildren())
        if (! isTrack (*child) && isPresent (*child) && ! whollyOn (*child, which))
            return false;
    return true;
}

void collect (const AudioController& node, Switch which, juce::StringArray& names)
{
    if (! isPresent (node))
        return;
    // Unnamed groups (a section's only one) are named by their instruments.
    if (node.displayName.toString().isNotEmpty() && whollyOn (node, which))
    {
        names.add (node.displayName.toString());
        return;
    }
    // Also reached when this node is on but a present one below it is not: the parts that are on
    // are then named one by one.
    for (auto* child : node.getChildren())
        if (! isTrack (*child))
            collect (*child, which, names);
}

juce::String list (const juce::String& captionKey, const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    juce::StringArray shown;
    for (int i = 0; i < juce::jmin (names.size(), MixSummary::maxNames); ++i)
        shown.add (names[i]);
    auto text = getCaption (captionKey) + " " + shown.joinIntoString (", ");
    // Six names give the first four and then " +2".
    if (names.size() > MixSummary::maxNames)
        text << " +" << (names.size() - MixSummary::maxNames);
    return text;
}
} // namespace

juce::String MixSummary::describe (const InstrumentMapper& catalogue)
{
    juce::StringArray soloed, muted;
    for (auto* section : catalogue.getSections())
    {
        collect (*section, &AudioController::solo, soloed);
        collect (*section, &AudioController::mute, muted);
    }

    juce::StringArray parts;
    parts.add (list ("STATUS_SOLO", soloed));
    parts.add (list ("STATUS_MUTED", muted));
    const auto& spotlight = catalogue.getSpotlight();
    if (spotlight.isOn())
        parts.add (getCaption ("STRIP_SPOTLIGHT").replace ("%s", spotlight.getNodeDisplayName()));
    // No names give an empty string, removed here so that no separator stands alone.
    parts.removeEmptyStrings();
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}
