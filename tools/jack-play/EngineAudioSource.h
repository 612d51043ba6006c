#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "audio/PlaybackEngine.h"

#include <atomic>

/** The playback engine as a device's audio source, the way the player window hands it to
    its device: prepare, render each device block, release. It also keeps the figures a
    headless host reports: the frames rendered since the device started and how long the
    engine took over each block. Everything it keeps is an atomic written by the audio
    thread alone, so the callback allocates nothing and takes no lock. */
class EngineAudioSource : public juce::AudioSource
{
public:
    explicit EngineAudioSource (PlaybackEngine& engineToPlay) : engine (engineToPlay) {}

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    /** Frames rendered since the device started. */
    juce::int64 getFramesRendered() const noexcept { return framesRendered.load (std::memory_order_acquire); }
    /** Blocks rendered since the device started. */
    juce::int64 getBlocksRendered() const noexcept { return blocksRendered.load (std::memory_order_relaxed); }
    /** The longest time the engine took over one block, and the sum over all blocks, in
        microseconds. */
    double getLongestBlockMicroseconds() const noexcept { return longestBlockMicroseconds.load (std::memory_order_relaxed); }
    double getTotalBlockMicroseconds() const noexcept { return totalBlockMicroseconds.load (std::memory_order_relaxed); }
    /** Blocks that took longer than the time they last at the device's rate. */
    juce::int64 getLateBlocks() const noexcept { return lateBlocks.load (std::memory_order_relaxed); }

private:
    PlaybackEngine& engine;
    double deviceRate = 0.0;
    std::atomic<juce::int64> framesRendered { 0 }, blocksRendered { 0 }, lateBlocks { 0 };
    std::atomic<double> longestBlockMicroseconds { 0.0 }, totalBlockMicroseconds { 0.0 };
};
