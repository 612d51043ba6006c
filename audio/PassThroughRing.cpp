#include "audio/PassThroughRing.h"

PassThroughRing::PassThroughRing (int size)
    : ring (2, 3 * juce::jmax (1, size)), blockSize (juce::jmax (1, size)), capacity (3 * blockSize), writeIndex (blockSize)
{
    ring.clear();
}

int PassThroughRing::getNumUnread() const noexcept
{
    return (writeIndex - readIndex + capacity) % capacity;
}

void PassThroughRing::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept
{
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
    for (int done = 0; done < numSamples;)
    {
        const int chunk = juce::jmin (numSamples - done, capacity - readIndex);
        for (int channel = 0; channel < juce::jmin (2, destination.getNumChannels()); ++channel)
            destination.copyFrom (channel, startSample + done, ring, channel, readIndex, chunk);
        ring.clear (readIndex, chunk);
        readIndex = (readIndex + chunk) % capacity;
        done += chunk;
    }
}
