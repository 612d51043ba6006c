#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/AudioController.h"
#include "audio/ReadAheadSource.h"

/** One audio file of the open piece, played as a leaf of the mix tree under its
    instrument: it reads and decodes the file, renders a block at the gain the tree allows,
    measures the block's level and stops four blocks before the end of the file.

    The file is opened and checked when the track is built (message thread); a file that
    fails the check (see AudioFileCheck) gives a silent track with the reason in
    getRefusal(). Reading goes through a read-ahead buffer filled on the engine's
    read-ahead thread, so the audio thread only copies.

    Positions and lengths count in samples at the piece's rate (the file's own rate unless
    the engine names another: see setPieceSampleRate), whatever the device runs at: a
    44.1 kHz file counts 44 100 per second on a 48 kHz or a 96 kHz device too, so bar
    starts and bookmarks land on the same samples everywhere. Only the resampler and the
    margins, which count device blocks, meet the device's rate.

    render, seekTo, resume and markEnded run on the audio thread inside the engine's lock;
    prepare runs under the same lock. The message thread reads the position, length and
    state through atomic mirrors. A track whose code names no instrument plays at unity
    gain.
*/
class InstrumentTrack : public AudioController
{
public:
    enum TransportState
    {
        stopped = 0,
        starting = 1,
        pausing = 2,
        playing = 3,
        stopping = 4,
        paused = 5
    };

    /** Opens and checks the file; storedSampleMode is the piece's "EncryptionType". A track
        of the player's mix starts unsoloed (the any-solo value is cleared); one that stays
        out of the catalogue (a render of a snapshot) leaves the player's solo alone. */
    InstrumentTrack (const juce::File& audioFile, int storedSampleMode = 1, bool joinsPlayerMix = true);
    ~InstrumentTrack() override;

    /** Prepares for the device: its rate, the block size the margins count in, the
        largest block render will be given, and the thread that fills the read-ahead
        buffer (none: the file is read on the calling thread). The read position is kept. */
    void prepare (double deviceSampleRate, int deviceBlockSize, int maxBlockSize = 0,
                  juce::TimeSliceThread* readAheadThread = nullptr);

    /** Overwrites the info's region with this track's audio; true when it rendered audio
        and more than four blocks remain. With waitForReadAhead (offline rendering) it
        first waits until the read-ahead buffer holds the block. Audio thread. */
    bool render (const juce::AudioSourceChannelInfo& info, bool waitForReadAhead = false);

    /** The rate positions count in, when it is not the file's own (a piece whose files
        were recorded at several rates counts in its reference file's rate); 0 goes back
        to the file's rate. Before the track is shared with the audio thread, or under the
        engine's lock. */
    void setPieceSampleRate (double rate) noexcept;

    juce::int64 getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    juce::int64 getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    /** The rate positions and lengths count in (whole hertz); 0 without a reader. */
    int getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    /** The file's own rate; 0 without a reader. */
    double getFileSampleRate() const noexcept { return fileSampleRate; }
    bool hasReader() const noexcept { return readerSource != nullptr; }
    /** Why the file was refused; empty when it plays or when no format reads it. */
    const juce::String& getRefusal() const noexcept { return refusal; }
    const juce::File& getFile() const noexcept { return file; }
    /** The piece's stored-sample mode the file is read in. */
    int getStoredSampleMode() const noexcept { return storedMode; }

    /** Moves to the position; false (and ended) within three blocks of the end. */
    bool seekTo (juce::int64 newPosition);
    void markEnded();
    void resume();
    bool isEnded() const noexcept { return ended.load (std::memory_order_relaxed); }
    TransportState getState() const noexcept { return (TransportState) state.load (std::memory_order_relaxed); }

    /** A gain of its own instead of the mix tree's (0 or more), for a track that renders
        a snapshot of the mix away from the player; below 0 the tree decides again. */
    void setFixedGain (float gain) noexcept { fixedGain.store (gain, std::memory_order_relaxed); }

    /** The piece's "PEAK" value, which scales the meter; 0 or below counts as 1. Message
        thread. */
    void setPeak (float newPeak) noexcept { peak = newPeak; }

    float computeLevel() override;
    bool isMute() const override;
    bool isSolo() const override;
    bool isSaveable() const override { return false; }

    /** The seat gains the engine mixes the track with, gliding towards the seat's (or
        back to 1 when placement goes off); applied is false once the track is mixed
        without them. The engine's audio thread only. */
    struct SeatMix
    {
        juce::SmoothedValue<float> left { 1.0f }, right { 1.0f };
        bool applied = false;
    } seatMix;

    /** The blocks before the end that are never heard. */
    static constexpr int endMarginBlocks = 4;
    static constexpr int seekMarginBlocks = 3;
    /** File samples read ahead of the read position, per track (at least: more when the
        largest block at the file's rate needs it). */
    static constexpr int readAheadSamples = 16384;
    /** How long offline rendering waits for the read-ahead thread before giving up. */
    static constexpr int offlineWaitMs = 5000;

protected:
    const AudioController& switchOwner() const noexcept override;

private:
    void updatePosition();
    void updateLength();
    /** Device samples per file sample. */
    double deviceToFile() const noexcept;
    /** Piece samples per file sample. */
    double fileToPiece() const noexcept;
    /** A count of device samples in piece samples. */
    juce::int64 deviceToPiece (juce::int64 deviceSamples) const noexcept;

    juce::File file;
    int storedMode = 1;
    juce::String refusal;
    float smoothedLeft = 0.0f, smoothedRight = 0.0f, peak = -1.0f;
    /** The gain the last block ended at; below 0 before the first block, which starts at
        its own gain (a track muted before it ever played never sounds). */
    float lastGain = -1.0f;
    std::atomic<float> fixedGain { -1.0f };
    double fileSampleRate = 0.0, deviceSampleRate = 0.0, pieceSampleRate = 0.0;
    std::atomic<int> sampleRate { 0 }, blockSize { 0 }, state { stopped };
    std::atomic<bool> ended { true }, playingFlag { false };
    std::atomic<juce::int64> position { 0 }, length { 0 };

    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<ReadAheadSource> readAhead;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    juce::PositionableAudioSource* positionable = nullptr;
    juce::AudioSource* master = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InstrumentTrack)
};
