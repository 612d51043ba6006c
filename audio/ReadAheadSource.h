#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Reads a file's samples ahead on a background thread, so that the audio thread only
    copies: a lock-free ring between one producer (the read-ahead thread, which decodes)
    and one consumer (the audio thread, which plays).

    JUCE's BufferingAudioSource holds a lock while it decodes a chunk, and the audio thread
    waits on that lock; here nothing is shared but the ring and a few atomics. A seek on
    the audio thread starts a new generation: the consumer plays silence until the
    producer has refilled the ring from the new position (the transport's silent blocks
    around every seek leave it that time). Offline rendering waits for the data instead.

    Threads: getNextAudioBlock, setNextReadPosition and waitUntilReady on the audio thread
    (one at a time); prepareToPlay and releaseResources with the audio thread stopped or
    locked out; useTimeSlice on the read-ahead thread. Positions are in the source's own
    samples.
*/
class ReadAheadSource : public juce::PositionableAudioSource,
                        private juce::TimeSliceClient
{
public:
    /** source: read on the read-ahead thread only, from prepareToPlay on. */
    ReadAheadSource (juce::PositionableAudioSource& source, juce::TimeSliceThread& thread, int numChannels = 2);
    ~ReadAheadSource() override;

    /** Allocates a ring of capacity samples and starts reading ahead. */
    void prepare (int capacity, double sampleRate);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return consumerPosition.load (std::memory_order_relaxed); }
    juce::int64 getTotalLength() const override { return totalLength; }
    bool isLooping() const override { return false; }

    /** Samples ready to be played from the read position (up to numSamples). */
    int getNumReady (int numSamples) const noexcept;
    /** Waits until numSamples are ready (or the end of the source is reached): offline
        rendering only. False after timeoutMs. */
    bool waitUntilReady (int numSamples, int timeoutMs);

    int getCapacity() const noexcept { return capacity; }

    /** The most samples decoded in one go, so that a seek is answered quickly. */
    static constexpr int chunkSamples = 2048;

private:
    int useTimeSlice() override;
    void stopReading();

    juce::PositionableAudioSource& source;
    juce::TimeSliceThread& thread;
    const int numChannels;
    const juce::int64 totalLength;
    // The producer writes through the buffer; the consumer reads the channels through these
    // pointers only, so that nothing else of the buffer is shared.
    juce::AudioBuffer<float> ring;
    std::array<const float*, 8> ringChannels {};
    int capacity = 0;
    bool reading = false;

    // Written by the consumer.
    std::atomic<juce::int64> consumerPosition { 0 }, seekTarget { 0 };
    std::atomic<juce::uint32> seekGeneration { 1 };
    // Written by the producer.
    std::atomic<juce::int64> filledEnd { 0 };
    std::atomic<juce::uint32> filledGeneration { 0 };
    // The producer's own.
    juce::uint32 producerGeneration = 0;
    juce::int64 sourcePosition = -1;

    juce::WaitableEvent filled;

    JUCE_DECLARE_NON_COPYABLE (ReadAheadSource)
};
