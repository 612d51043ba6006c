#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "transport/PlayerLookAndFeel.h"
#include "audio/PlaybackEngine.h"
#include "transport/NumberDraggable.h"
#include "transport/PlayerRangeSlider.h"
#include "transport/PositionOverview.h"

/** The player: the strip above the transport buttons (time, bar, position slider, loop
    range and its FROM and TO fields) and the owner of the playback engine, to which it
    forwards the user's commands. The engine does the audio; this class keeps the strip in
    step with it and hands it the loop range whenever the controls change.

    Message thread, except that the engine's own audio functions are called through
    getEngine() from the device callback.
*/
class InstrumentPlayer : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::ChangeListener,
                         private PlaybackEngine::Listener,
                         private juce::Timer
{
public:
    InstrumentPlayer();
    ~InstrumentPlayer() override;

    static InstrumentPlayer* getInstance();
    static InstrumentPlayer* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    PlaybackEngine& getEngine() noexcept { return engine; }

    //==============================================================================
    /** The device's block size and rate (audio thread). */
    void prepare (int blockSize, double sampleRate) { engine.prepare (blockSize, sampleRate); }
    /** One player block (audio thread). */
    void renderBlock (const juce::AudioSourceChannelInfo& info) { engine.renderBlock (info); }

    //==============================================================================
    // Message thread.
    PlaybackEngine::LoadReport loadFolder (const juce::File& audioFolder, const PlaybackEngine::PieceSettings& settings = {})
    {
        return engine.loadFolder (audioFolder, settings);
    }
    void unload() { engine.unload(); }
    void deleteTracks() { engine.deleteTracks(); }

    /** Plays, the engine given the bar map first (a count-in follows the bar about to play). */
    void play();
    void pause() { engine.pause(); }
    void requestSeek (juce::int64 position, bool force) { engine.requestSeek (position, force); }
    void stopAtStart() { engine.stopAtStart(); }
    void nextBar();
    void previousBar();
    void setWind (int speed) noexcept { engine.setWind (speed); }
    int getWind() const noexcept { return engine.getWind(); }
    void setTargetDb (float decibels) noexcept { engine.setTargetDb (decibels); }

    juce::int64 getPosition() const { return engine.getPosition(); }
    juce::int64 getLength() const { return engine.getLength(); }
    double getDurationSeconds() const { return engine.getDurationSeconds(); }
    int getReferenceState() const { return engine.getReferenceState(); }
    int getNumTracks() const noexcept { return engine.getNumTracks(); }
    bool hasSoloedTrack() const { return AudioController::hasSoloedTrack(); }
    bool isPaused() const noexcept { return engine.isPaused(); }
    int getFadeState() const noexcept { return engine.getFadeState(); }
    /** No fade runs (a count-in may): a seek is taken, and plays from its target. */
    bool canSeek() const noexcept
    {
        const int state = engine.getFadeState();
        return state == (int) PlaybackEngine::FadeState::idle || state == (int) PlaybackEngine::FadeState::countingIn;
    }
    const juce::File& getFolder() const noexcept { return engine.getFolder(); }
    InstrumentTrack* getTrack (int index) const { return engine.getTrack (index); }

    /** Runs the 70 ms timer's work once (winding, slider, labels). */
    void updateFromTimer() { timerCallback(); }

    juce::String getTimeText() const { return timeLabel.getText(); }
    juce::String getBarText() const { return barLabel.getText(); }
    /** What the practice tools show on the strip before the mix's line ("Count-in 2 / 4",
        "pass 3 · 85 %"); set by the player window. */
    std::function<juce::String()> practiceStatus;
    /** What is soloed and muted (MixSummary), as the strip shows it. */
    juce::String getMixStatusText() const { return mixStatusLabel.getText(); }
    /** Shows what is soloed and muted; the timer calls it. */
    void updateMixStatus();
    juce::Slider& getPositionSlider() noexcept { return positionSlider; }
    PositionOverview& getOverview() noexcept { return overview; }

    static juce::String timeText (juce::int64 position, int sampleRate);
    static juce::String barText (int barNumber);

    //==============================================================================
    // The loop range.
    PlayerRangeSlider& getRangeSlider() noexcept { return rangeSlider; }
    NumberDraggable& getFromField() noexcept { return fromField; }
    NumberDraggable& getToField() noexcept { return toField; }
    /** minPos <= the reference position <= maxPos. */
    bool isInsideRange() const { return engine.isInsideRange(); }
    /** The range lasts less than one second. */
    bool isRangeTooShort() const;
    bool isRangeActive() const noexcept { return engine.isRangeActive(); }
    /** The range slider's value-change handling (also run at the end of every load). */
    void rangeSliderMoved();
    /** Switches the loop on or off, as L does. */
    void toggleLoop();

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int timerPeriodMs = 70;

private:
    /** Gives the command table the loop's keys (the range and its fields, the loop switch)
        and the catalogue's section keys. */
    void bindCommands();
    void engineFolderLoaded() override;
    void engineUnloaded() override;

    /** Hands the loop range, its switch and whether a slider is held to the engine. */
    void publishLoop();
    /** Where a bar step starts from: the target of the step still on its way, otherwise
        the position. */
    juce::int64 stepBase();
    /** The FROM and TO fields from the range slider's values. */
    void showRangeInFields();
    /** Where a range value lands in the reference track: on a bar's start when it lies
        within the rounding the value went through (the slider's grid of 0.00001 of the
        length, and the single precision bookmarks keep it in), otherwise where it points. */
    juce::int64 rangePosition (double proportion) const;
    void fromFieldChanged();
    void toFieldChanged();
    void setRangeLower (double value, juce::NotificationType);
    void setRangeUpper (double value);
    void timerCallback() override;
    void resetLabels();

    static InstrumentPlayer* instance;

    PlaybackEngine engine;
    bool positionHeld = false;
    /** The target of the last bar step, while its seek may still be on its way; -1 none. */
    juce::int64 stepTarget = -1;

    PlayerLookAndFeel lookAndFeel;
    juce::Slider positionSlider;
    /** Over the position slider: the waveform, the bars and the loop; takes its clicks. */
    PositionOverview overview { engine };
    juce::Label timeLabel, barLabel, separatorLabel, mixStatusLabel;
    PlayerRangeSlider rangeSlider;
    NumberDraggable fromField, toField;

    JUCE_DECLARE_NON_COPYABLE (InstrumentPlayer)
};
