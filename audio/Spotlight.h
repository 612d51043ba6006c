#pragma once

#include <juce_core/juce_core.h>

#include "audio/AudioController.h"

/** A practice aid on the mix tree: one section, group or instrument of the catalogue is
    spotlit, and every track outside it plays a set depth lower (−12 dB unless changed),
    where a solo would silence them.

    The spotlight leaves every node's solo, mute and volume alone, so a mix's state XML is
    the same with it on or off; it writes each catalogue node's spotlight factor instead
    (AudioController::setSpotlightGain), which effectiveGain() multiplies in after the mute
    and solo rules. A track reads its instrument's factor, so tracks attached later (a new
    piece) play at the right level without being told.

    A node is spotlit only while a track plays under it, as a solo is only taken by a node
    that has one: refresh(), which the catalogue runs when tracks have come or gone, turns
    off a spotlight whose node lost its last track.

    Message thread; listeners are told synchronously of every change.
*/
class Spotlight
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void spotlightChanged() = 0;
    };

    /** Works on the catalogue's sections and everything below them. */
    explicit Spotlight (const juce::OwnedArray<AudioController>& catalogueSections);

    /** Spotlights a section, group or instrument of the catalogue (null: none). False, and
        nothing changes, for a node of no section of this catalogue, a track, or a node no
        track plays under. */
    bool setNode (AudioController* node);
    /** The same node again turns the spotlight off; any other node takes it. False when
        the node is refused (see setNode) and nothing changed. */
    bool toggle (AudioController* node);
    void clear();

    AudioController* getNode() const noexcept { return spotlit; }
    bool isOn() const noexcept { return spotlit != nullptr; }
    /** The spotlit node's name as the interface shows it (a section's only group, which
        has none, is named by its section); empty when the spotlight is off. */
    juce::String getNodeDisplayName() const;

    /** How much lower the other tracks play, in decibels: limited to deepestDecibels ..
        shallowestDecibels; NaN leaves it as it is. */
    void setDepthDecibels (float decibels);
    float getDepthDecibels() const noexcept { return depthDecibels; }
    /** The factor the other tracks play at: 10^(depth / 20). */
    float getDepthGain() const noexcept;

    /** Turns the spotlight off when no track plays under its node any more, and writes
        every factor again. */
    void refresh();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    static constexpr float defaultDecibels = -12.0f;
    static constexpr float shallowestDecibels = -6.0f;
    static constexpr float deepestDecibels = -30.0f;

private:
    bool belongsToCatalogue (const AudioController& node) const;
    /** Writes the factor of node and of every catalogue node below it. */
    void writeFactors (AudioController& node, bool insideSpotlight, float otherGain);
    void writeAllFactors();
    void changed();

    const juce::OwnedArray<AudioController>& sections;
    AudioController* spotlit = nullptr;
    float depthDecibels = defaultDecibels;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (Spotlight)
};
