#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/AudioController.h"

/** One audio file of the open piece, played as a leaf of the mix tree under its
    instrument: it reads and decodes the file, renders a block at the gain the tree allows,
    measures the block's level and stops four blocks before the end of the file.

    Positions and lengths are samples at the device rate (the transport resamples from
    the file's rate). render, seekTo, resume and markEnded run on the audio thread inside
    the player's lock; the message thread reads the position, length and state through
    atomic mirrors and may call resume and markEnded for the play command. A track whose
    code names no instrument plays at unity gain.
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

    explicit InstrumentTrack (const juce::File& audioFile);
    ~InstrumentTrack() override;

    /** Prepares the transport for the device (rate truncated to int). */
    void prepare (double deviceSampleRate, int deviceBlockSize);

    /** Overwrites the info's region with this track's audio; true when it rendered audio
        and more than four blocks remain. Audio thread. */
    bool render (const juce::AudioSourceChannelInfo& info);

    juce::int64 getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    juce::int64 getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    int getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    bool hasReader() const noexcept { return readerSource != nullptr; }

    /** Moves to the position; false (and ended) within three blocks of the end. */
    bool seekTo (juce::int64 newPosition);
    void markEnded();
    void resume();
    bool isEnded() const noexcept { return ended.load (std::memory_order_relaxed); }
    TransportState getState() const noexcept { return (TransportState) state.load (std::memory_order_relaxed); }

    float computeLevel() override;
    bool isMute() const override;
    bool isSolo() const override;
    bool isSaveable() const override { return false; }

    /** The blocks before the end that are never heard. */
    static constexpr int endMarginBlocks = 4;
    static constexpr int seekMarginBlocks = 3;

protected:
    const AudioController& switchOwner() const noexcept override;

private:
    void updatePosition();

    float smoothedLeft = 0.0f, smoothedRight = 0.0f;
    double fileSampleRate = 0.0;
    std::atomic<int> sampleRate { 0 }, blockSize { 0 }, state { stopped };
    std::atomic<bool> ended { true };
    std::atomic<juce::int64> position { 0 }, length { 0 };

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;

    JUCE_DECLARE_NON_COPYABLE (InstrumentTrack)
};
