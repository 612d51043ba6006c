#include "audio/TempoStretcher.h"

#include <cmath>

unsigned int TempoStretcher::stretchRateFor (double sampleRate) noexcept
{
    // WSOLA works on samples: the rate only turns SoundTouch's sequence, seek-window and
    // overlap lengths from milliseconds into samples. A rate told lower than the device's
    // keeps the pitch and the tempo exactly and only makes those windows shorter in time
    // (at 384 kHz by half: a sequence of 31 to 42 ms over the speed range, a seek window
    // near 9 ms, an overlap of 4 ms). Scaling the millisecond settings instead would
    // give up SoundTouch's choice of them by tempo, and run it at window lengths in
    // samples longer than any it takes at its own highest rate. The lower bound only
    // keeps a rate of 0 or below from wrapping in the cast: the player gives 8 kHz and up.
    return (unsigned int) juce::jlimit (1.0, maxStretchSampleRate, sampleRate);
}

TempoStretcher::TempoStretcher (double sampleRate, int blockSize, int maxBlockSize) : ring (blockSize, maxBlockSize)
{
    // Of the calls below only setSampleRate can throw (above maxStretchSampleRate), and
    // putSamples only before a rate and the channels are set: neither can happen.
    processor.setSampleRate (stretchRateFor (sampleRate));
    processor.setChannels (2);
    processor.setTempoChange (0.0);
    processor.setPitchSemiTones (0);
    processor.setRateChange (0.0);
    processor.setSetting (SETTING_USE_QUICKSEEK, 0);
    interleaved.resize ((size_t) (2 * ring.getMaxBlockSize()));
}

// While audio passes through, going beyond the ±4 % zone starts the switch at once. While
// stretching, only requestStretching can lead back, so turning the knob through zero does not drop
// the path.
void TempoStretcher::setTempoPercent (int percent)
{
    processor.setTempoChange ((double) percent);
    tempoPercent = percent;

    if (! active)
    {
        const bool wasRequested = requested;
        requested = std::abs (percent) > passThroughLimitPercent;
        if (requested && ! wasRequested)
            fadeState = 1;
    }
}

void TempoStretcher::requestStretching (int percent)
{
    requested = std::abs (percent) > passThroughLimitPercent;
    // Letting go at 10 when stretching already runs changes nothing, so no fade starts.
    if (requested != active)
        fadeState = 1;
}

// With a block of 512 and 512 frames asked for, the ring wants input until 1024 wait, so 512 stay
// behind as the delay.
bool TempoStretcher::needsInput (int numSamples) const
{
    if (active)
        return (int) processor.numSamples() < numSamples;

    // One announced block stays in the ring while a block of any size passes.
    return ring.getNumUnread() < ring.getBlockSize() + numSamples;
}

void TempoStretcher::putBlock (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (! active)
    {
        ring.write (block, startSample, numSamples);
        return;
    }

    jassert (numSamples <= ring.getMaxBlockSize());
    // interleaved holds two floats for each frame of the largest block; a longer block would run
    // past its end.
    numSamples = juce::jmin (numSamples, ring.getMaxBlockSize());
    const float* left = block.getReadPointer (0, startSample);
    const float* right = block.getReadPointer (juce::jmin (1, block.getNumChannels() - 1), startSample);
    for (int i = 0; i < numSamples; ++i)
    {
        interleaved[(size_t) (2 * i)] = left[i];
        interleaved[(size_t) (2 * i + 1)] = right[i];
    }
    processor.putSamples (interleaved.data(), (unsigned int) numSamples);
}

void TempoStretcher::getBlock (juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (! active)
    {
        ring.read (block, startSample, numSamples);
        return;
    }

    jassert (numSamples <= ring.getMaxBlockSize());
    numSamples = juce::jmin (numSamples, ring.getMaxBlockSize());
    // SoundTouch may return fewer frames than asked for; the rest of the block becomes silence.
    const auto received = (int) processor.receiveSamples (interleaved.data(), (unsigned int) numSamples);
    float* left = block.getWritePointer (0, startSample);
    float* right = block.getWritePointer (juce::jmin (1, block.getNumChannels() - 1), startSample);
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = i < received ? interleaved[(size_t) (2 * i)] : 0.0f;
        right[i] = i < received ? interleaved[(size_t) (2 * i + 1)] : 0.0f;
    }
}

void TempoStretcher::applySwitchFade (juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    active = requested;

    if (numSamples <= 0)
        return;

    switch (fadeState)
    {
        case 1:
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.applyGainRamp (channel, startSample, numSamples, 1.0f, 0.0f);
            fadeCounter = 0;
            fadeState = 2;
            active = requested;
            break;

        case 2:
            // The counter runs from 1 to 7 over the silent blocks; at 7 the state moves on, but
            // this block is still cleared.
            if (++fadeCounter > silentSwitchBlocks - 1)
                fadeState = 3;
            block.clear (startSample, numSamples);
            break;

        case 3:
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.applyGainRamp (channel, startSample, numSamples, 0.0f, 1.0f);
            fadeState = 0;
            break;

        default:
            break;
    }
}

void TempoStretcher::restartStream() noexcept
{
    if (active)
        processor.clear();
    else
        ring.restart();
}

int TempoStretcher::framesBeforeNextInput() const noexcept
{
    if (! active)
        return ring.getNumUnread();
    // At 25 %, 1000 unprocessed frames count as 1000 / 1.25 = 800 output frames.
    const double tempo = 1.0 + tempoPercent / 100.0;
    return (int) processor.numSamples() + (int) std::lround ((double) processor.numUnprocessedSamples() / tempo);
}
