#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A two-channel ring of three blocks that delays audio by exactly one block: it starts
    with one block of silence waiting to be read. Audio thread; allocated once. */
class PassThroughRing
{
public:
    explicit PassThroughRing (int blockSize);

    /** Samples written and not yet read. */
    int getNumUnread() const noexcept;

    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;
    /** Copies numSamples out (wrapping), zeroes them in the ring and advances. */
    void read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept;

    int getBlockSize() const noexcept { return blockSize; }

private:
    juce::AudioBuffer<float> ring;
    int blockSize, capacity, writeIndex, readIndex = 0;
};
