/*
 * Feeds the player's blocks through the tempo stretcher to fill one device block per render call.
 * Speed requests cross from the message thread through the FIFO and its slots, and render applies
 * them before it touches audio. The stretcher exists from the first prepare on; until then the
 * player's block goes out directly and requests are taken but have no effect.
 */
#include "app/AudioRenderChain.h"

#include "transport/DeviceSampleRate.h"
#include "transport/InstrumentPlayer.h"

AudioRenderChain::AudioRenderChain (InstrumentPlayer& p) : player (p) {}

AudioRenderChain::~AudioRenderChain() = default;

void AudioRenderChain::prepare (int blockSize, double sampleRate)
{
    player.prepare (blockSize, sampleRate);
    DeviceSampleRate::set ((int) sampleRate);
    stretcher = std::make_unique<TempoStretcher> (sampleRate, blockSize);
    playerBlocks = 0;
}

void AudioRenderChain::release()
{
    player.deleteTracks();
}

void AudioRenderChain::post (SpeedRequest request)
{
    // A full FIFO drops the request instead of blocking the caller. A single slot cannot wrap, so
    // the first block is enough; the scope publishes the slot when it ends, after the write.
    const auto scope = speedFifo.write (1);
    if (scope.blockSize1 > 0)
        speedSlots[(size_t) scope.startIndex1] = request;
}

void AudioRenderChain::setTempoPercent (int percent) { post ({ false, percent }); }
void AudioRenderChain::requestStretching (int percent) { post ({ true, percent }); }

void AudioRenderChain::applySpeedRequests()
{
    const auto scope = speedFifo.read (speedFifo.getNumReady());
    auto apply = [this] (const SpeedRequest& request) {
        if (stretcher == nullptr)
            return;
        if (request.release)
            stretcher->requestStretching (request.percent);
        else
            stretcher->setTempoPercent (request.percent);
    };
    // Ready slots may wrap: four requests from slot 62 come as 62 and 63, then 0 and 1, and the
    // two loops keep that order.
    for (int i = 0; i < scope.blockSize1; ++i)
        apply (speedSlots[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (speedSlots[(size_t) (scope.startIndex2 + i)]);
}

void AudioRenderChain::render (const juce::AudioSourceChannelInfo& info)
{
    applySpeedRequests();

    if (stretcher == nullptr)
    {
        player.renderBlock (info);
        return;
    }

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    // The device buffer doubles as scratch space: each pass overwrites it, so a rendered block
    // goes to the stretcher before the next one is made. The loop may also run zero times.
    while (stretcher->needsInput (n))
    {
        player.renderBlock (info);
        stretcher->putBlock (buffer, info.startSample, n);
        ++playerBlocks;
    }

    stretcher->getBlock (buffer, info.startSample, n);
    stretcher->applySwitchFade (buffer, info.startSample, n);
}
