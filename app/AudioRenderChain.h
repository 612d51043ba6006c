#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "audio/TempoStretcher.h"

#include <array>

class InstrumentPlayer;

/** The per-block chain from the player to the device: the player renders as many blocks
    as the tempo stretcher needs, the stretcher delivers one device block and applies its
    switching fade. The device callback and quintara-render both run it.

    prepare, render and release run on the audio thread (the device's, or the render tool's
    only thread). The speed knob's requests come from the message thread through a
    lock-free FIFO and are applied to the stretcher at the start of the next block.
*/
class AudioRenderChain
{
public:
    explicit AudioRenderChain (InstrumentPlayer& player);
    ~AudioRenderChain();

    void prepare (int blockSize, double sampleRate);
    void render (const juce::AudioSourceChannelInfo& info);
    void release();

    /** Message thread: the speed knob moved / was let go at percent. */
    void setTempoPercent (int percent);
    void requestStretching (int percent);

    /** Audio thread (or a test between blocks). */
    TempoStretcher* getStretcher() noexcept { return stretcher.get(); }

    /** Player blocks rendered since prepare. */
    juce::int64 getPlayerBlocksRendered() const noexcept { return playerBlocks; }

private:
    struct SpeedRequest
    {
        bool release = false;
        int percent = 0;
    };

    void post (SpeedRequest);
    void applySpeedRequests();

    InstrumentPlayer& player;
    std::unique_ptr<TempoStretcher> stretcher;
    juce::AbstractFifo speedFifo { 64 };
    std::array<SpeedRequest, 64> speedSlots;
    juce::int64 playerBlocks = 0;
};
