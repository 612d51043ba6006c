#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/PlayerLookAndFeel.h"
#include "audio/AudioController.h"
#include "audio/InstrumentTrack.h"
#include "transport/NumberDraggable.h"
#include "transport/PlayerRangeSlider.h"

#include <array>

/** The player: owns the open piece's tracks, mixes them on the audio thread and turns
    the user's commands into sample-accurate changes, each hidden behind short fades. It
    is also the strip above the transport buttons (time, bar, position slider).

    Design. The fade machine (fadeState, action, countdown, fadeGain, pendingSeek, paused,
    currentDb) belongs to the audio thread. Commands from the message thread (play, pause,
    seek, stop at the start) travel whole, 64-bit positions included, through a lock-free
    single-producer FIFO that renderBlock empties before it mixes, applying each command's
    conditions as the block begins; the wind speed and the target volume are atomics. The
    track list is built outside the lock and swapped in under a short lock; renderBlock
    only tries the lock and gives silence for the rare block that finds it taken, so the
    audio thread never waits and no track is deleted while it renders. The message thread
    reads positions, lengths and states through each track's atomic mirrors. No allocation
    happens in steady-state rendering: the two accumulators are sized when the device is
    prepared.

    Units: positions and lengths in samples at the device rate; volumes in decibels.
*/
class InstrumentPlayer : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::ChangeListener,
                         public juce::KeyListener,
                         public AudioController::SoloedTrackQuery,
                         private juce::Timer
{
public:
    InstrumentPlayer();
    ~InstrumentPlayer() override;

    static InstrumentPlayer* getInstance();
    static InstrumentPlayer* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    //==============================================================================
    /** The device's block size and rate; sizes the accumulators. Audio thread. */
    void prepare (int blockSize, double sampleRate);
    /** Fills the block with the mix. Audio thread. */
    void renderBlock (const juce::AudioSourceChannelInfo& info);

    //==============================================================================
    // Message thread.
    void loadFolder (const juce::File& audioFolder);
    void unload();
    void deleteTracks();

    void play();
    void pause();
    void requestSeek (juce::int64 position, bool force);
    void stopAtStart();
    void nextBar();
    void previousBar();
    void setWind (int speed) noexcept { wind.store (speed); }
    int getWind() const noexcept { return wind.load(); }
    void setTargetDb (float decibels) noexcept { targetDb.store (decibels); }
    void setEncryptionType (int type) noexcept { encryptionType = type; }

    juce::int64 getPosition() const;
    juce::int64 getLength() const;
    double getDurationSeconds() const;
    int getReferenceState() const;
    int getNumTracks() const noexcept { return (int) tracks.size(); }
    bool hasSoloedTrack() const override;
    bool isPaused() const noexcept { return paused.load(); }
    int getFadeState() const noexcept { return fadeState.load(); }
    const juce::File& getFolder() const noexcept { return folder; }
    InstrumentTrack* getTrack (int index) const { return index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index].get() : nullptr; }

    /** Runs the 70 ms timer's work once (winding, slider, labels). */
    void updateFromTimer() { timerCallback(); }

    juce::String getTimeText() const { return timeLabel.getText(); }
    juce::String getBarText() const { return barLabel.getText(); }
    juce::Slider& getPositionSlider() noexcept { return positionSlider; }

    static juce::String timeText (juce::int64 position, int sampleRate);
    static juce::String barText (int barNumber);

    //==============================================================================
    // The loop range.
    PlayerRangeSlider& getRangeSlider() noexcept { return rangeSlider; }
    NumberDraggable& getFromField() noexcept { return fromField; }
    NumberDraggable& getToField() noexcept { return toField; }
    /** minPos <= the reference position <= maxPos. */
    bool isInsideRange() const;
    /** The range lasts less than one second. */
    bool isRangeTooShort() const;
    bool isRangeActive() const noexcept { return rangeActive.load(); }
    /** The range slider's value-change handling (also run at the end of every load). */
    void rangeSliderMoved();
    /** Switches the loop on or off, as L does. */
    void toggleLoop();

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** The audio files of a piece's "Audio Files" folder. */
    static constexpr const char* audioFileWildcard = "*.wav;*.mp3;*.aiff;*.aif;*.flac;*.m4a";

    static constexpr int timerPeriodMs = 70;
    static constexpr int seekSilentBlocks = 3;
    static constexpr float fadeInStepPerBlock = 0.1f;
    static constexpr float volumeSmoothing = 0.1f;
    static constexpr float silenceBelowDb = -98.0f;
    static constexpr float masterGainDivisor = 40.0f;

private:
    struct Command
    {
        enum Type { play, pause, seek, stop } type = play;
        juce::int64 position = 0;
        bool force = false;
    };

    void post (const Command&);
    void applyCommands();
    void seekAll (juce::int64 position);
    /** Audio thread, under the lock: re-arms the loop inside the range, jumps back outside it. */
    void rearmAndEnforceRange();
    void fromFieldChanged();
    void toFieldChanged();
    void setRangeLower (double value, juce::NotificationType);
    void setRangeUpper (double value);
    void timerCallback() override;
    void resetLabels();
    std::vector<std::unique_ptr<InstrumentTrack>> takeTracks();

    static InstrumentPlayer* instance;

    // Shared with the audio thread.
    std::atomic<int> wind { 0 }, fadeState { 0 };
    std::atomic<float> targetDb { 0.0f }, volumeMult { 1.0f };
    std::atomic<bool> paused { true }, rangeActive { false };
    std::atomic<int> blockSize { 0 };
    std::atomic<double> sampleRate { 0.0 };

    // The audio thread's own.
    int action = 0, countdown = 0;
    float fadeGain = 0.0f, currentDb = 0.0f;
    juce::int64 pendingSeek = 0;
    juce::AudioBuffer<float> accumulators;

    juce::AbstractFifo commandFifo { 64 };
    std::array<Command, 64> commandSlots;

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<InstrumentTrack>> tracks;
    int refIndex = 0;
    juce::File folder;
    int encryptionType = 1;

    PlayerLookAndFeel lookAndFeel;
    juce::Slider positionSlider;
    juce::Label timeLabel, barLabel, separatorLabel;
    PlayerRangeSlider rangeSlider;
    NumberDraggable fromField, toField;

    JUCE_DECLARE_NON_COPYABLE (InstrumentPlayer)
};
