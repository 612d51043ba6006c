#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/CountIn.h"
#include "audio/InstrumentTrack.h"
#include "audio/TempoStretcher.h"

#include <array>
#include <map>
#include <optional>
#include <atomic>
#include <memory>
#include <vector>

/** The playback engine: the open piece's tracks, mixed block by block on the audio thread,
    with the transport's fade machine, the loop range and the tempo stretcher. It needs no
    GUI: the player window owns one and forwards the user's commands to it, and
    quintara-render drives one with no device and no message loop.

    Design.
    - Threads. The audio thread calls prepare, release and the render functions; the
      message thread loads and unloads folders and gives commands. Commands (play, pause,
      seek, stop, speed, loop suspension) travel whole through one lock-free FIFO that the
      audio thread empties before each block; the wind speed, target volume, loop bounds
      and switches are atomics. The fade machine (fadeState, action, countdown, fadeGain,
      pendingSeek, currentDb, rangeActive) is written by the audio thread only.
    - The track list is built outside the lock and swapped in under a short lock; the
      audio thread only tries that lock and gives silence for the rare block that finds it
      taken, so it never waits and no track is deleted while it renders. Tracks survive a
      release of the device; prepare converts them to the new rate and block size and
      keeps their position.
    - Files are opened and checked when a folder loads. Their samples are read ahead on
      the engine's read-ahead thread; the audio thread only copies. Offline rendering
      (quintara-render, tests) waits for the read-ahead instead of playing a gap.
    - Blocks. The device may deliver blocks of any size, whatever it announced: blocks up
      to maxBlockSize are rendered whole, larger ones in pieces of that size. Everything
      the audio thread uses is allocated in prepare.
    - Output. What leaves the master stage is finite and within ±1.

    Units: positions and lengths in samples at the piece's rate (its reference file's
    rate), whatever rate the device runs at: the tracks convert where they meet the
    device, so a bar start, a bookmark or a loop lands on the same sample of the piece
    on every device. Loop bounds are proportions 0..1 of the reference track's length;
    volumes are in decibels.
*/
class PlaybackEngine
{
public:
    /** The transport fade machine; the numbers are the ones the player has always used. */
    enum class FadeState
    {
        idle = 0,
        fadingOut = 1,
        silent = 2,
        fadingIn = 3,
        /** Playing, with the tracks held at their start while the count-in's clicks sound. */
        countingIn = 4
    };

    /** What happens at the silent point of a fade. */
    enum class Action
    {
        none = 0,
        seek = 1,
        pause = 2,
        stopAtStart = 3,
        play = 4
    };

    /** The piece values the audio needs, read from its metadata. */
    struct PieceSettings
    {
        int storedSampleMode = 1;
        float volumeMult = 1.0f;
        float peak = -1.0f;
    };

    /** What a load found. */
    struct LoadReport
    {
        int numTracks = 0;
        juce::int64 totalBytes = 0;
        /** One line per file that was refused: "NAME: reason". */
        juce::StringArray refusals;
    };

    /** Told on the message thread, synchronously, after a folder was loaded or unloaded. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void engineFolderLoaded() {}
        virtual void engineUnloaded() {}
    };

    PlaybackEngine();
    ~PlaybackEngine();

    //==============================================================================
    // Audio thread (or the thread that starts the device).

    /** The device's announced block size and rate. Allocates everything rendering needs
        and prepares the loaded tracks again at their current position. */
    void prepare (int blockSize, double sampleRate);
    /** The device stops: rendering gives silence until the next prepare. Tracks stay. */
    void release();
    /** One device block: player blocks through the stretcher, with its switching fade. */
    void renderDeviceBlock (const juce::AudioSourceChannelInfo& info);
    /** One player block: the mix with the fade machine, before the stretcher. */
    void renderBlock (const juce::AudioSourceChannelInfo& info);

    /** Rendering faster than real time: wait for the read-ahead thread. */
    void setOfflineRendering (bool shouldWait) noexcept { offline.store (shouldWait); }
    /** Whether tracks read ahead on the engine's thread (the default) or read their files
        on the rendering thread, which only a renderer that is not real-time should choose.
        Set before a folder loads. */
    void setReadAhead (bool shouldReadAhead) noexcept { readAhead = shouldReadAhead; }

    //==============================================================================
    // Message thread.
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Makes the next loads build tracks that stay out of the catalogue: each plays at the
        gain given for its file name (0 for a file not named), and the piece's rate is not
        announced. An engine that renders a snapshot of the player's mix uses it, so the
        player's tracks keep their instruments. Before loadFolder. */
    void setDetachedGains (std::map<juce::String, float> gainsByFileName);

    /** Builds one track per audio file of the folder. Loading the current folder again
        only ends its tracks. */
    LoadReport loadFolder (const juce::File& audioFolder, const PieceSettings& settings);
    /** Paused, no folder, no tracks. */
    void unload();
    /** Deletes every track, nothing else. */
    void deleteTracks();

    void play();
    void pause();
    /** A seek with fades; refused while a fade runs unless forced. restartAtStart makes a
        seek to 0 start the tracks again instead of ending them (the loop and the previous
        bar use it). */
    void requestSeek (juce::int64 position, bool force, bool restartAtStart = false);
    /** A bar step: a seek when no fade runs; during a seek's fades it moves that seek's
        target instead, so quick steps each count and no fade is added. Steps during
        other fades (pause, play, stop) are ignored. */
    void requestStep (juce::int64 position, bool restartAtStart);
    /** True while commands wait for the audio thread. */
    bool hasPendingCommands() const noexcept { return commandFifo.getNumReady() > 0; }
    void stopAtStart();
    void setWind (int speed) noexcept { wind.store (speed); }
    int getWind() const noexcept { return wind.load(); }
    /** Clears the wind and tells whether it was winding. */
    bool stopWinding() noexcept { return wind.exchange (0) != 0; }
    void setTargetDb (float decibels) noexcept;
    /** Offline rendering, before the first block that plays, on the rendering thread: the
        master volume is at decibels at once instead of gliding there from 0 dB. */
    void settleVolume (float decibels) noexcept;
    /** Clicks before every start from a pause or a stop and before every pass of the loop:
        beats (1 to 12) per count-in, 0 for none. */
    void setCountInBeats (int beats) noexcept;
    int getCountInBeats() const noexcept { return countInBeats.load(); }
    /** The bar starts of the open piece in piece samples, ascending: a count-in lasts the
        bar about to play. Empty: bars of CountIn::defaultBarSeconds. */
    void setBarStarts (std::vector<juce::int64> starts);

    /** Seat placement: while on, each track is mixed with its instrument's seat gains
        (AudioController::getSeatLeft and getSeatRight: the pan and depth of its place on
        the stage), a mono track spread over both sides, a stereo one balanced. While off
        the tracks are mixed exactly as without it, to the last bit; a switch glides over
        one block. */
    void setSeatPlacement (bool on) noexcept { seatPlacement.store (on, std::memory_order_relaxed); }
    bool isSeatPlacementOn() const noexcept { return seatPlacement.load (std::memory_order_relaxed); }

    /** The speed knob's value in percent; and the knob let go at percent. */
    void setTempoPercent (int percent);
    void requestStretching (int percent);

    //==============================================================================
    // The loop range, message thread.
    void setLoopRange (double lower, double upper) noexcept;
    void setLoopEnabled (bool enabled) noexcept { loopEnabled.store (enabled); }
    /** A slider of the strip is being dragged: the loop does not re-arm meanwhile. */
    void setLoopHeld (bool held) noexcept { loopHeld.store (held); }
    /** A drag started: the loop stops being enforced until playback is inside it again. */
    void suspendLoop();

    double getLoopLower() const noexcept { return loopLower.load(); }
    double getLoopUpper() const noexcept { return loopUpper.load(); }
    bool isLoopEnabled() const noexcept { return loopEnabled.load(); }
    bool isRangeActive() const noexcept { return rangeActive.load(); }
    /** minPos <= the reference position <= maxPos. */
    bool isInsideRange() const;

    //==============================================================================
    // Queries, message thread.
    juce::int64 getPosition() const;
    juce::int64 getLength() const;
    double getDurationSeconds() const;
    int getReferenceState() const;
    int getNumTracks() const noexcept { return (int) tracks.size(); }
    InstrumentTrack* getTrack (int index) const;
    bool isPaused() const noexcept { return paused.load(); }
    int getFadeState() const noexcept { return fadeState.load(); }
    const juce::File& getFolder() const noexcept { return folder; }
    int getBlockSize() const noexcept { return blockSize.load(); }
    int getMaxBlockSize() const noexcept { return maxBlockSize.load(); }
    /** The device's rate. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    /** The rate positions count in: the reference file's; 0 without tracks. */
    double getPieceSampleRate() const noexcept { return pieceSampleRate.load(); }

    /** The count-in's beat heard now (1 to beats), 0 when none counts. */
    int getCountInBeatHeard() const noexcept { return countInBeatHeard.load(); }
    /** The beats of the count-in that runs (or ran last). */
    int getCountInBeatsRunning() const noexcept { return countInBeatsRunning.load(); }
    /** The output frames from the first click of the latest count-in to its music. */
    juce::int64 getLastCountInFrames() const noexcept { return lastCountInFrames.load(); }
    /** The passes of the loop completed since the engine was made: each time playback ran
        past the loop's end and went back to its start. */
    int getLoopPassesCompleted() const noexcept { return loopPasses.load(); }
    /** Device frames rendered since prepare. */
    juce::int64 getDeviceFramesRendered() const noexcept { return deviceFramesOut.load(); }
    /** The device frame (counted as getDeviceFramesRendered counts) at which the first
        sample of the latest play comes out: after play's fade and silent blocks, the
        stretcher's delay and the count-in, when it counts in. -1 from the block that takes
        the play until the block that decides it. */
    juce::int64 getMusicStartFrame() const noexcept { return musicStartFrame.load(); }

    /** Audio thread, or a test between blocks. */
    TempoStretcher* getStretcher() noexcept { return stretcher.get(); }
    /** Player blocks rendered since prepare. */
    juce::int64 getPlayerBlocksRendered() const noexcept { return playerBlocks.load(); }

    /** The audio files of a piece's "Audio Files" folder. */
    static constexpr const char* audioFileWildcard = "*.wav;*.mp3;*.aiff;*.aif;*.flac;*.m4a";

    /** The regular files of an "Audio Files" folder that the wildcard names, by name; a
        name that is not well-formed UTF-8 is skipped (FolderListing). */
    static juce::Array<juce::File> audioFiles (const juce::File& audioFolder);

    static constexpr int seekSilentBlocks = 3;
    static constexpr float fadeInStepPerBlock = 0.1f;
    static constexpr float volumeSmoothing = 0.1f;
    static constexpr float silenceBelowDb = -98.0f;
    static constexpr float masterGainDivisor = 40.0f;
    /** Blocks up to this size (or the announced size, when larger) render whole. */
    static constexpr int minMaxBlockSize = 4096;
    /** "VOLUME_MULT" outside 0..16 (or not finite) plays at 1. */
    static constexpr float maxVolumeMult = 16.0f;
    /** Player blocks one device block may pull through the stretcher at most. */
    static constexpr int maxPlayerBlocksPerDeviceBlock = 64;
    /** The music after a count-in rises over this many milliseconds. */
    static constexpr double countInRampMs = 2.0;
    /** How long a track takes to reach a new seat, or to leave seat placement: whatever
        the block size, never a click. */
    static constexpr double seatGlideMs = 20.0;

private:
    struct Command
    {
        enum Type
        {
            play,
            pause,
            seek,
            step,
            stop,
            tempo,
            stretch,
            suspendLoop
        } type = play;
        juce::int64 position = 0;
        bool force = false;
        bool restart = false;
        int percent = 0;
    };

    void post (const Command&);
    void applyCommands();
    void apply (const Command&);
    void startFade (Action, juce::int64 position, bool restart);
    void renderPiece (const juce::AudioSourceChannelInfo& info);
    void renderChain (const juce::AudioSourceChannelInfo& info);
    /** Pulls player blocks through the stretcher for one stretch of a device block. */
    void pullThroughStretcher (const juce::AudioSourceChannelInfo& info, juce::int64 firstFrame);
    /** The same for a stretch shorter than a block where the music starts: player blocks
        of the announced size go through a scratch buffer, so that a few samples do not
        take thousands of player blocks to fill the stretcher. */
    void pullThroughStretcherInBlocks (const juce::AudioSourceChannelInfo& info, juce::int64 firstFrame);
    /** A count-in has started in the player block just rendered: its clicks are placed,
        from the first frame of the device stretch being pulled. */
    void scheduleClicks (juce::int64 firstFrame);
    /** The same for the music's first block after play's fade: its frame is kept. */
    void placeMusicStart (juce::int64 firstFrame);
    /** The seek or play has landed: counts in when asked to, else fades in. */
    void startPlayingOrCountIn (bool countInWanted);
    /** A pause or a stop during a count-in: paused where the music would have started. */
    void abandonCountIn();
    /** The length of the bar about to play at position, in piece samples (0: unknown). */
    juce::int64 barLengthAt (juce::int64 position) const noexcept;
    void seekAll (juce::int64 position, bool restart);
    /** Under the lock: re-arms the loop inside the range, jumps back outside it. */
    void rearmAndEnforceRange();
    bool loopCoversPosition() const;
    std::vector<std::unique_ptr<InstrumentTrack>> takeTracks();
    static void limitOutput (const juce::AudioSourceChannelInfo& info) noexcept;
    /** Adds a rendered track into the accumulators at the master gain g, through its seat
        gains while seat placement is on or gliding off. */
    void mixTrack (InstrumentTrack& track, const juce::AudioSourceChannelInfo& info, float g, bool seated) noexcept;

    /** Set: the tracks stay out of the catalogue and play at these gains. Message thread. */
    std::optional<std::map<juce::String, float>> detachedGains;

    // Message thread to audio thread.
    std::atomic<int> wind { 0 };
    std::atomic<float> targetDb { 0.0f }, volumeMult { 1.0f };
    std::atomic<double> loopLower { 0.0 }, loopUpper { 1.0 };
    std::atomic<bool> loopEnabled { false }, loopHeld { false }, offline { false }, prepared { false };
    std::atomic<bool> seatPlacement { false };
    std::atomic<int> blockSize { 0 }, maxBlockSize { 0 };
    std::atomic<double> sampleRate { 0.0 }, pieceSampleRate { 0.0 };

    // Audio thread to message thread.
    std::atomic<int> fadeState { 0 };
    std::atomic<bool> paused { true }, rangeActive { false };
    std::atomic<juce::int64> playerBlocks { 0 };
    std::atomic<int> countInBeats { 0 }, countInBeatHeard { 0 }, countInBeatsRunning { 0 }, loopPasses { 0 };
    std::atomic<juce::int64> lastCountInFrames { 0 }, deviceFramesOut { 0 }, musicStartFrame { -1 };

    // The audio thread's own.
    Action action = Action::none;
    int countdown = 0;
    float fadeGain = 0.0f, currentDb = 0.0f;
    juce::int64 pendingSeek = 0;
    bool pendingRestart = false, seekLanded = false, jumpCheckPending = false;
    int tempoPercent = 0;
    bool stretchRequested = false;
    juce::AudioBuffer<float> accumulators, scratch;
    // The count-in: its clicks in device frames; loopJump marks a seek that goes round the
    // loop; countInStarting hands a new count-in from the piece to the device chain, and
    // countInRelease the music's start back.
    CountIn countIn;
    juce::int64 deviceFrames = 0;
    /** The reference position at the last block, to tell playing past the loop's end from
        a seek beyond it. */
    juce::int64 lastPosition = -1;
    double countInBeatFramesAtTempo1 = 0.0;
    bool loopJump = false, countInStarting = false, countInRelease = false, chained = false;
    // A play has faded in: the next player block that mixes the tracks starts the music
    // (musicStartPending), and the device chain places that block's first sample
    // (musicStartsInBlock).
    bool musicStartPending = false, musicStartsInBlock = false;
    int rampLength = 0, rampDone = 0, countInBeatsNow = 0;
    /** seatGlideMs in samples at the prepared rate. */
    int seatGlideSamples = 1;
    std::unique_ptr<TempoStretcher> stretcher;

    juce::AbstractFifo commandFifo { 256 };
    std::array<Command, 256> commandSlots;

    // Held by the audio thread for a whole device block (tried, never waited for) and by
    // prepare; keeps the stretcher and the buffers from being replaced mid-block.
    juce::SpinLock deviceLock;
    // Guards the track list: the audio thread tries it; load and delete hold it briefly.
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<InstrumentTrack>> tracks;
    std::vector<juce::int64> barStarts;
    int refIndex = 0;
    juce::File folder;

    juce::TimeSliceThread readAheadThread { "Quintara read-ahead" };
    bool readAhead = true;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PlaybackEngine)
};
