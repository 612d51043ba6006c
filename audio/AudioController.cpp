/*
 * Turns solo, mute and volume changes on a tree of mixer nodes into the gain a track plays at. A
 * change to a shared value arrives in valueChanged, which hands switches to setSolo or setMute and
 * converts decibels to a gain; each then travels down the children. The message thread leaves the
 * results in atomics, from which effectiveGain works on the audio thread. A process-wide node list
 * lets the any-solo state be recounted when a solo changes or a track is attached.
 */
#include "audio/AudioController.h"

#include "core/DecimalText.h"
#include "audio/SyncValueSource.h"
#include "localisation/Captions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Holds pointers without owning them: the constructor adds a node and the destructor takes it out,
// so none outlives its node.
std::vector<AudioController*>& nodeList()
{
    static std::vector<AudioController*> nodes;
    return nodes;
}

float gainForDecibels (float decibels)
{
    // The cut-off is tested first: -47.5 dB still gives about 0.0042, anything lower exactly 0. 0
    // dB gives 1 and -20 dB gives 0.1.
    return decibels < AudioController::silenceBelowDecibels ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}
} // namespace

AudioController::AudioController (const juce::String& nodeName, int nodeKind)
    : solo (new SyncValueSource (false)),
      mute (new SyncValueSource (false)),
      volume (new SyncValueSource (0.0)),
      level (0.0),
      displayName (nodeName.isEmpty() ? juce::String() : getCaption (nodeName)),
      display (true),
      presence (false),
      controlsEnabled (false),
      name (nodeName),
      kind (nodeKind)
{
    solo.addListener (this);
    mute.addListener (this);
    volume.addListener (this);
    nodeList().push_back (this);
}

AudioController::~AudioController()
{
    solo.removeListener (this);
    mute.removeListener (this);
    volume.removeListener (this);

    auto& nodes = nodeList();
    nodes.erase (std::remove (nodes.begin(), nodes.end(), this), nodes.end());

    if (ownsChildren)
        for (auto* child : children)
            delete child;
}

//==============================================================================
juce::Value& AudioController::anySoloValue()
{
    static juce::Value value (new SyncValueSource (false));
    return value;
}

std::atomic<bool>& AudioController::anySoloFlag() noexcept
{
    static std::atomic<bool> flag { false };
    return flag;
}

const std::vector<AudioController*>& AudioController::allNodes()
{
    return nodeList();
}

void AudioController::clearAnySolo()
{
    anySoloFlag().store (false, std::memory_order_relaxed);
    anySoloValue() = false;
}

bool AudioController::hasSoloedTrack()
{
    // Only track nodes count, so a soloed section without tracks does not silence the rest of the
    // mix.
    for (const auto* node : nodeList())
        if (node->trackNode && node->isSolo())
            return true;
    return false;
}

void AudioController::refreshAnySolo()
{
    const bool anySolo = hasSoloedTrack();
    anySoloFlag().store (anySolo, std::memory_order_relaxed);
    anySoloValue() = anySolo;
}

//==============================================================================
void AudioController::valueChanged (juce::Value& changed)
{
    if (changed.refersToSameSourceAs (solo))
    {
        // A change made by setSolo itself is already being passed down.
        if (! settingSolo)
            setSolo ((bool) solo.getValue());
    }
    else if (changed.refersToSameSourceAs (mute))
    {
        if (! settingMute)
            setMute ((bool) mute.getValue());
    }
    else if (changed.refersToSameSourceAs (volume))
    {
        // Minus infinity is silence; NaN and plus infinity are no volume at all.
        const auto decibels = (float) (double) volume.getValue();
        if (std::isnan (decibels) || decibels > maxDecibels)
            return;
        ownGain.store (gainForDecibels (decibels), std::memory_order_relaxed);
        propagateGains();
    }
}

// A node with own gain 0.5 and inherited gain 0.5 hands 0.25 to its children, and so on down. The
// audio thread then multiplies stored factors instead of walking up the tree.
void AudioController::propagateGains()
{
    const float gainBelow = getOwnGain() * getInheritedGain();
    for (auto* child : children)
    {
        child->inheritedGain.store (gainBelow, std::memory_order_relaxed);
        child->propagateGains();
    }
}

void AudioController::setSolo (bool shouldSolo)
{
    const bool s = shouldSolo && (bool) presence.getValue();

    // Assigning solo below calls valueChanged before it returns; without this guard setSolo would
    // start again from inside itself.
    const juce::ScopedValueSetter<bool> guard (settingSolo, true);
    soloFlag.store (s, std::memory_order_relaxed);
    solo = s;

    for (auto* child : children)
        child->setSolo (s);

    // Each level of the recursion recounts, but the outermost call does so last, when the whole
    // subtree has its new switches.
    refreshAnySolo();
}

// Works like setSolo but needs no recount: a mute affects only what lies below it, while a solo
// also silences tracks elsewhere.
void AudioController::setMute (bool shouldMute)
{
    const bool m = shouldMute && (bool) presence.getValue();

    const juce::ScopedValueSetter<bool> guard (settingMute, true);
    muteFlag.store (m, std::memory_order_relaxed);
    mute = m;

    for (auto* child : children)
        child->setMute (m);
}

bool AudioController::isSolo() const
{
    return (bool) solo.getValue();
}

bool AudioController::isMute() const
{
    return (bool) mute.getValue();
}

void AudioController::setControlsEnabled (bool enabled)
{
    controlsEnabled = enabled;
    for (auto* child : children)
        child->setControlsEnabled (enabled);
}

bool AudioController::hasPresentChild() const
{
    return std::any_of (children.begin(), children.end(), [] (auto* child) { return (bool) child->presence.getValue(); });
}

//==============================================================================
AudioController* AudioController::addChild (const juce::String& childName)
{
    auto* child = new AudioController (childName, 0);
    child->parent = this;
    children.push_back (child);
    presence = true;
    return child;
}

void AudioController::attachTrack (AudioController* track)
{
    children.clear();
    children.push_back (track);
    track->parent = this;
    presence = true;
    // The destructor must not delete the track, which this node does not own.
    ownsChildren = false;

    // The track plays at its place in the tree from its first block: at the gains above
    // it, and under its instrument's switches (which it reads through the instrument), a
    // solo included, which the any-solo value must count.
    track->inheritedGain.store (getOwnGain() * getInheritedGain(), std::memory_order_relaxed);
    track->propagateGains();
    refreshAnySolo();
}

// Does not recount the any-solo value; refreshAnySolo does that. With presence false, later calls
// to setSolo and setMute can only switch off.
void AudioController::detachTrack()
{
    presence = false;
    children.clear();
}

//==============================================================================
float AudioController::effectiveGain() const noexcept
{
    const auto& owner = switchOwner();

    // Tested before solo, so a muted instrument stays silent even when it is soloed.
    if (owner.muteFlag.load (std::memory_order_relaxed))
        return 0.0f;

    if (isAnySolo() && ! owner.soloFlag.load (std::memory_order_relaxed))
        return 0.0f;

    // Own gain 1, inherited 0.5 and spotlight 0.25 give 0.125. The loads are independent, so a
    // block may see only one of two changes made together.
    return getOwnGain() * getInheritedGain() * owner.spotlightGain.load (std::memory_order_relaxed);
}

float AudioController::computeLevel()
{
    if (children.empty())
        return 0.0f;

    float sum = 0.0f;
    int present = 0;
    for (auto* child : children)
    {
        // Absent children enter neither the sum nor the divisor: levels 0.6 and 0.2 beside an
        // absent child give 0.4.
        if ((bool) child->presence.getValue())
        {
            sum += child->computeLevel();
            ++present;
        }
    }

    const float mean = present > 0 ? sum / (float) present : 0.0f;
    levelLeft.store (mean, std::memory_order_relaxed);
    levelRight.store (mean, std::memory_order_relaxed);
    level = (double) mean;
    return mean;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AudioController::createStateXml() const
{
    if (! isSaveable())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (name.isEmpty() ? juce::String ("NO_NAME") : name);

    // A node without children writes a bare element, and applyStateXml keeps the current value for
    // an attribute it does not find.
    if (! children.empty())
    {
        element->setAttribute ("volume", DecimalText::fromDouble ((double) recordedGain.value_or (getOwnGain())));
        element->setAttribute ("mute", isMute() ? 1 : 0);
        element->setAttribute ("solo", isSolo() ? 1 : 0);
    }

    for (auto* child : children)
        if (auto childState = child->createStateXml())
            element->addChildElement (childState.release());

    return element;
}

void AudioController::applyStateXml (const juce::XmlElement& element)
{
    // State comes from other people's bookmarks: a gain that is not finite or lies
    // outside what the mixer can set keeps the current one.
    float gain = getOwnGain();
    if (element.hasAttribute ("volume"))
    {
        const double stored = DecimalText::toDouble (element.getStringAttribute ("volume"));
        if (std::isfinite (stored) && stored >= 0.0 && stored <= maxStateGain)
            gain = (float) stored;
    }
    ownGain.store (gain, std::memory_order_relaxed);

    // A gain of 0 gives minus infinity decibels, which stays silent.
    volume = (double) (20.0f * std::log10 (gain));

    bool s = isSolo();
    if (element.hasAttribute ("solo"))
        s = DecimalText::toInt64 (element.getStringAttribute ("solo")) != 0;
    // Comes before the children are restored because setSolo overwrites the whole subtree: each
    // child then puts its own stored switch on top, or keeps the one passed down here.
    setSolo (s);

    bool m = isMute();
    if (element.hasAttribute ("mute"))
        m = DecimalText::toInt64 (element.getStringAttribute ("mute")) != 0;
    setMute (m);

    for (auto* child : children)
    {
        const juce::XmlElement* match = nullptr;
        // A nameless child was saved under a substitute tag, so it takes the first child element
        // instead of looking for a name.
        if (child->name.isEmpty())
            match = element.getFirstChildElement();
        else
            for (auto* candidate : element.getChildIterator())
                if (candidate->getTagName().equalsIgnoreCase (child->name))
                {
                    match = candidate;
                    break;
                }

        if (match != nullptr)
            child->applyStateXml (*match);
    }
}
