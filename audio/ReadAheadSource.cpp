#include "audio/ReadAheadSource.h"

ReadAheadSource::ReadAheadSource (juce::PositionableAudioSource& s, juce::TimeSliceThread& t, int channels)
    : source (s), thread (t), numChannels (juce::jlimit (1, 8, channels)), totalLength (s.getTotalLength())
{
}

ReadAheadSource::~ReadAheadSource()
{
    stopReading();
}

void ReadAheadSource::stopReading()
{
    // Waits for a slice in progress to finish.
    if (reading)
        thread.removeTimeSliceClient (this);
    reading = false;
}

void ReadAheadSource::prepare (int newCapacity, double sampleRate)
{
    stopReading();
    source.prepareToPlay (chunkSamples, sampleRate);
    ring.setSize (numChannels, juce::jmax (newCapacity, 2 * chunkSamples));
    ring.clear();
    capacity = ring.getNumSamples();
    for (int channel = 0; channel < numChannels; ++channel)
        ringChannels[(size_t) channel] = ring.getReadPointer (channel);

    // Start again from where playback is: a new generation the producer has to serve.
    const auto position = consumerPosition.load();
    seekTarget.store (position);
    seekGeneration.store (seekGeneration.load() + 1, std::memory_order_release);
    producerGeneration = 0;
    filledGeneration.store (0);
    sourcePosition = -1;

    reading = true;
    thread.addTimeSliceClient (this);
}

void ReadAheadSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // A source above (the resampler) passes its preparation on: once is enough.
    if (reading && capacity >= 4 * samplesPerBlockExpected)
        return;
    prepare (juce::jmax (16384, 4 * samplesPerBlockExpected), sampleRate);
}

void ReadAheadSource::releaseResources()
{
    stopReading();
    source.releaseResources();
}

//==============================================================================
void ReadAheadSource::setNextReadPosition (juce::int64 newPosition)
{
    newPosition = juce::jmax ((juce::int64) 0, newPosition);
    seekTarget.store (newPosition, std::memory_order_relaxed);
    seekGeneration.store (seekGeneration.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    consumerPosition.store (newPosition, std::memory_order_release);
}

int ReadAheadSource::getNumReady (int numSamples) const noexcept
{
    const auto position = consumerPosition.load (std::memory_order_relaxed);
    if (position >= totalLength)
        return numSamples; // past the end: silence, and nothing to wait for

    // The producer publishes the generation after the end it starts from, and only
    // raises the end within a generation.
    if (filledGeneration.load (std::memory_order_acquire) != seekGeneration.load (std::memory_order_relaxed))
        return 0;
    const auto end = filledEnd.load (std::memory_order_acquire);
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, end - position);
}

void ReadAheadSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    const auto position = consumerPosition.load (std::memory_order_relaxed);
    const int ready = capacity > 0 && position < totalLength ? getNumReady (n) : 0;
    const int start = capacity > 0 ? (int) (position % capacity) : 0;
    const int first = juce::jmin (ready, capacity - start);

    auto& out = *info.buffer;
    for (int channel = 0; channel < out.getNumChannels(); ++channel)
    {
        const float* from = ringChannels[(size_t) juce::jmin (channel, numChannels - 1)];
        auto* to = out.getWritePointer (channel, info.startSample);
        if (first > 0)
            juce::FloatVectorOperations::copy (to, from + start, first);
        if (ready > first)
            juce::FloatVectorOperations::copy (to + first, from, ready - first);
        if (ready < n)
            juce::FloatVectorOperations::clear (to + ready, n - ready);
    }

    // Released: the producer may now reuse what was just read.
    consumerPosition.store (position + n, std::memory_order_release);
}

bool ReadAheadSource::waitUntilReady (int numSamples, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    numSamples = juce::jmin (numSamples, capacity - chunkSamples);
    auto isReady = [&] {
        const int ready = getNumReady (numSamples);
        return ready >= numSamples || consumerPosition.load (std::memory_order_relaxed) + ready >= totalLength;
    };
    while (! isReady())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        // Offline only: waking the read-ahead thread takes its lock.
        thread.moveToFrontOfQueue (this);
        filled.wait (2);
    }
    return true;
}

//==============================================================================
int ReadAheadSource::useTimeSlice()
{
    const auto generation = seekGeneration.load (std::memory_order_acquire);

    if (generation != producerGeneration)
    {
        producerGeneration = generation;
        const auto target = seekTarget.load (std::memory_order_relaxed);
        filledEnd.store (target, std::memory_order_relaxed);
        filledGeneration.store (generation, std::memory_order_release);
    }

    const auto end = filledEnd.load (std::memory_order_relaxed);
    const auto limit = juce::jmin (consumerPosition.load (std::memory_order_acquire) + capacity, totalLength);
    if (end >= limit || capacity == 0)
        return 2; // full, or at the end: look again shortly (a seek may come)

    const int count = (int) juce::jmin ((juce::int64) chunkSamples, limit - end);
    if (sourcePosition != end)
        source.setNextReadPosition (end);

    // The slots from end on hold nothing the consumer has yet to read.
    const int start = (int) (end % capacity);
    const int first = juce::jmin (count, capacity - start);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&ring, start, first));
    if (count > first)
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&ring, 0, count - first));
    sourcePosition = end + count;

    // A seek that came meanwhile makes this chunk useless: the next slice starts over.
    if (seekGeneration.load (std::memory_order_acquire) == producerGeneration)
        filledEnd.store (end + count, std::memory_order_release);

    filled.signal();
    return 0;
}
