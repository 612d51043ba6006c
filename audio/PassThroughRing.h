#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A two-channel ring that delays audio by exactly one announced block: it starts with
    that many samples of silence waiting to be read. Blocks of any size up to the largest
    one given at construction pass through with the same delay. Audio thread; allocated
    once. */
class PassThroughRing
{
public:
    /** blockSize: the delay in samples; maxBlockSize: the largest block written or read. */
    explicit PassThroughRing (int blockSize, int maxBlockSize = 0);

    /** Samples written and not yet read. */
    int getNumUnread() const noexcept;

    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;
    /** Forgets what waits to be read: the next sample written is the next one read, with
        no delay until the delay is built up again by writing ahead. */
    void restart() noexcept;

    /** Copies numSamples out (wrapping), zeroes them in the ring and advances. */
    void read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept;

    int getBlockSize() const noexcept { return blockSize; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getCapacity() const noexcept { return capacity; }

private:
    juce::AudioBuffer<float> ring;
    int blockSize, maxBlockSize, capacity, writeIndex, readIndex = 0;
};
