#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <optional>
#include <vector>

/** A node of the mix tree: a section, a group, an instrument or an instrument's track.

    Each node holds a solo switch, a mute switch and a volume in decibels as shared values
    that notify synchronously, so every view bound to them sees a change before the call
    that made it returns. Setting a switch passes it down to every node below (absent
    nodes are forced to false); a volume multiplies into the gains of everything below.

    Threads: everything is called on the message thread, except effectiveGain() and the
    level floats, which the audio thread uses for every track on every block. The audio
    thread never touches a juce::Value: the message thread mirrors the switches, the any-
    solo value and the gains into atomics whenever it changes them.
*/
class AudioController : public juce::Value::Listener
{
public:
    AudioController (const juce::String& name, int kind);
    ~AudioController() override;

    void valueChanged (juce::Value&) override;

    /** The mean level of the present children (an instrument's: its track's meter). */
    virtual float computeLevel();
    virtual bool isSaveable() const { return true; }
    virtual AudioController* addChild (const juce::String& childName);
    virtual bool isSolo() const;
    virtual bool isMute() const;

    /** Makes track this node's only child (the previous children are not deleted). The
        track takes the gains above it and the any-solo value counts it at once. */
    void attachTrack (AudioController* track);
    /** Called by a track that goes away: no child, no presence. */
    void detachTrack();

    void setSolo (bool shouldSolo);
    void setMute (bool shouldMute);
    void setControlsEnabled (bool enabled);
    bool hasPresentChild() const;

    /** The gain a track plays at: 0 when its instrument is muted, or when something is
        soloed and its instrument is not; otherwise the product of the own gains above it
        and of its instrument's spotlight factor. Audio thread; lock-free. */
    float effectiveGain() const noexcept;

    /** The factor a spotlight gives the tracks of this node (1 without a spotlight or
        under the spotlit node, less elsewhere). Only Spotlight sets it, on the message
        thread; a track reads its instrument's, so a track attached later plays at the
        factor already set. Never saved: the node's values and its state XML stay as
        they are. */
    void setSpotlightGain (float gain) noexcept { spotlightGain.store (gain, std::memory_order_relaxed); }
    float getSpotlightGain() const noexcept { return spotlightGain.load (std::memory_order_relaxed); }

    /** The channel gains that seat placement gives the tracks of this instrument: the
        left and right weights of its place on the stage, its depth included. Set on the
        message thread (SeatPlacement::apply); the engine reads a track's through
        getSeatLeft() and getSeatRight() only while seat placement is on. Never saved. */
    void setSeatGains (float left, float right) noexcept
    {
        seatLeft.store (left, std::memory_order_relaxed);
        seatRight.store (right, std::memory_order_relaxed);
    }
    /** The seat gains a track plays at: its instrument's (a node of its own: the centre,
        at the front). Audio thread; lock-free. */
    float getSeatLeft() const noexcept { return switchOwner().seatLeft.load (std::memory_order_relaxed); }
    float getSeatRight() const noexcept { return switchOwner().seatRight.load (std::memory_order_relaxed); }

    /** The node's state as XML (none for a track). */
    std::unique_ptr<juce::XmlElement> createStateXml() const;
    /** While set, the state XML records this gain for the node instead of its own: a
        practice tool that moves the volume for a while keeps bookmarks of the user's mix. */
    void setRecordedGain (std::optional<float> gain) { recordedGain = gain; }
    /** Restores the node and its subtree from an element. */
    void applyStateXml (const juce::XmlElement& element);

    //==============================================================================
    const juce::String& getName() const noexcept { return name; }
    int getKind() const noexcept { return kind; }
    void setKind (int newKind) noexcept { kind = newKind; }
    AudioController* getParent() const noexcept { return parent; }
    const std::vector<AudioController*>& getChildren() const noexcept { return children; }

    float getOwnGain() const noexcept { return ownGain.load (std::memory_order_relaxed); }
    float getInheritedGain() const noexcept { return inheritedGain.load (std::memory_order_relaxed); }

    juce::Value solo, mute, volume, level, displayName, display, presence, controlsEnabled;

    /** Peak levels of the last block (tracks, written on the audio thread) or the last
        computed level (other nodes). */
    std::atomic<float> levelLeft { 0.0f }, levelRight { 0.0f };

    //==============================================================================
    /** The process-wide any-solo value: true while a track of the open piece belongs to
        a soloed instrument. */
    static juce::Value& anySoloValue();
    static bool isAnySolo() noexcept { return anySoloFlag().load (std::memory_order_relaxed); }

    /** Every node, in creation order (removed when destroyed). Message thread. */
    static const std::vector<AudioController*>& allNodes();

    /** True when any track of the open piece belongs to a soloed instrument. */
    static bool hasSoloedTrack();

    /** Looks at the tracks again, after tracks came or went. Message thread. */
    static void refreshAnySolo();
    /** Sets the any-solo value to false (a new track starts unsoloed). Message thread. */
    static void clearAnySolo();

    /** The largest gain a state XML may give a node: +15 dB, the top of the mixer. */
    static constexpr double maxStateGain = 5.6234132519034908;

    /** Volumes above this many decibels are ignored. */
    static constexpr float maxDecibels = 40.0f;

    /** Volumes below this many decibels are silence. */
    static constexpr float silenceBelowDecibels = -47.5f;

protected:
    /** The node whose switches decide this node's sound: a track answers with its
        instrument. */
    virtual const AudioController& switchOwner() const noexcept { return *this; }

    bool ownsChildren = true;
    /** Set by the instrument track: the any-solo value looks at these nodes only. */
    bool trackNode = false;

private:
    void propagateGains();
    static std::atomic<bool>& anySoloFlag() noexcept;

    juce::String name;
    int kind = 0;
    std::vector<AudioController*> children;
    AudioController* parent = nullptr;

    std::atomic<float> inheritedGain { 1.0f }, ownGain { 1.0f }, spotlightGain { 1.0f };
    // The centre of the stage at the front: cos (pi / 4) on each side.
    std::atomic<float> seatLeft { 0.70710678f }, seatRight { 0.70710678f };
    std::optional<float> recordedGain;
    std::atomic<bool> soloFlag { false }, muteFlag { false };
    bool settingSolo = false, settingMute = false;

    JUCE_DECLARE_NON_COPYABLE (AudioController)
};
