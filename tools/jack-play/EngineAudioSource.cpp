/*
 * Passes a device's prepare, render and release calls to the playback engine and times each
 * render; preparing starts the figures again from zero.
 */
#include "tools/jack-play/EngineAudioSource.h"

void EngineAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    deviceRate = sampleRate;
    framesRendered.store (0);
    blocksRendered.store (0);
    lateBlocks.store (0);
    longestBlockMicroseconds.store (0.0);
    totalBlockMicroseconds.store (0.0);
    engine.prepare (samplesPerBlockExpected, sampleRate);
}

void EngineAudioSource::releaseResources()
{
    engine.release();
}

void EngineAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    const auto begin = juce::Time::getHighResolutionTicks();
    engine.renderDeviceBlock (bufferToFill);
    const auto microseconds = 1.0e6 * juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - begin);

    // Only this thread writes the figures: plain loads and stores are enough.
    if (microseconds > longestBlockMicroseconds.load (std::memory_order_relaxed))
        longestBlockMicroseconds.store (microseconds, std::memory_order_relaxed);
    totalBlockMicroseconds.store (totalBlockMicroseconds.load (std::memory_order_relaxed) + microseconds, std::memory_order_relaxed);
    // A block is late when rendering outlasts its sound: 256 frames at 48000 Hz last about 5333
    // us, so 5400 us counts. A rate of zero is kept out of the division.
    if (deviceRate > 0.0 && microseconds > 1.0e6 * bufferToFill.numSamples / deviceRate)
        lateBlocks.fetch_add (1, std::memory_order_relaxed);
    blocksRendered.fetch_add (1, std::memory_order_relaxed);
    // Stored last, with release order, so a reader whose acquire load sees this count also sees
    // the figures of the blocks it covers.
    framesRendered.store (framesRendered.load (std::memory_order_relaxed) + bufferToFill.numSamples, std::memory_order_release);
}
