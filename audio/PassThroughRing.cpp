#include "audio/PassThroughRing.h"

PassThroughRing::PassThroughRing (int size, int maxSize)
    : blockSize (juce::jmax (1, size)),
      maxBlockSize (juce::jmax (blockSize, maxSize)),
      // One block waits while the next is written: the delay plus the largest block, and
      // one more sample so that a full ring is not mistaken for an empty one.
      capacity (juce::jmax (3 * blockSize, blockSize + maxBlockSize + 1)),
      writeIndex (blockSize)
{
    ring.setSize (2, capacity);
    ring.clear();
}

int PassThroughRing::getNumUnread() const noexcept
{
    return (writeIndex - readIndex + capacity) % capacity;
}

void PassThroughRing::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept
{
    jassert (numSamples <= maxBlockSize);
    numSamples = juce::jmin (numSamples, capacity - 1 - getNumUnread());

    for (int done = 0; done < numSamples;)
    {
        const int chunk = juce::jmin (numSamples - done, capacity - writeIndex);
        for (int channel = 0; channel < 2; ++channel)
            ring.copyFrom (channel, writeIndex, source, juce::jmin (channel, source.getNumChannels() - 1), startSample + done, chunk);
        writeIndex = (writeIndex + chunk) % capacity;
        done += chunk;
    }
}

void PassThroughRing::read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept
{
    jassert (numSamples <= maxBlockSize);
    const int available = juce::jmin (numSamples, getNumUnread());

    for (int done = 0; done < available;)
    {
        const int chunk = juce::jmin (available - done, capacity - readIndex);
        for (int channel = 0; channel < juce::jmin (2, destination.getNumChannels()); ++channel)
            destination.copyFrom (channel, startSample + done, ring, channel, readIndex, chunk);
        ring.clear (readIndex, chunk);
        readIndex = (readIndex + chunk) % capacity;
        done += chunk;
    }

    // Reading more than was written gives silence rather than stale samples.
    if (available < numSamples)
        for (int channel = 0; channel < juce::jmin (2, destination.getNumChannels()); ++channel)
            destination.clear (channel, startSample + available, numSamples - available);
}

void PassThroughRing::restart() noexcept
{
    ring.clear();
    readIndex = writeIndex;
}
