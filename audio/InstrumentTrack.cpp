#include "audio/InstrumentTrack.h"

#include "audio/DecodingReader.h"
#include "pieces/PieceDataManager.h"

#include <cmath>

InstrumentTrack::InstrumentTrack (const juce::File& audioFile) : AudioController ({}, 0)
{
    ownsChildren = false;
    formatManager.registerBasicFormats();

    if (auto reader = std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (audioFile)))
    {
        fileSampleRate = reader->sampleRate;
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (new DecodingReader (std::move (reader)), true);
        readerSource->setLooping (false);
        transport.setSource (readerSource.get(), 0, nullptr, fileSampleRate, 2);
        length.store (transport.getTotalLength());
    }

    presence = true;
    AudioController::clearAnySolo();
}

InstrumentTrack::~InstrumentTrack()
{
    // Another file of the same code may have taken the instrument over since.
    if (auto* instrument = getParent())
        if (instrument->getChildren().size() == 1 && instrument->getChildren().front() == this)
            instrument->detachTrack();

    transport.setSource (nullptr);
    readerSource.reset();
}

void InstrumentTrack::prepare (double deviceSampleRate, int deviceBlockSize)
{
    if (deviceSampleRate <= 0.0 || deviceBlockSize <= 0)
        return; // no device: the track stays silent

    // At the file's own rate the resampler would only copy: it is left out.
    if (readerSource != nullptr)
        transport.setSource (readerSource.get(), 0, nullptr, fileSampleRate == deviceSampleRate ? 0.0 : fileSampleRate, 2);

    transport.prepareToPlay (deviceBlockSize, deviceSampleRate);
    sampleRate.store ((int) deviceSampleRate);
    blockSize.store (deviceBlockSize);
    length.store (readerSource != nullptr ? transport.getTotalLength() : 0);
    updatePosition();
}

void InstrumentTrack::updatePosition()
{
    position.store (readerSource != nullptr ? transport.getNextReadPosition() : 0, std::memory_order_relaxed);
}

bool InstrumentTrack::render (const juce::AudioSourceChannelInfo& info)
{
    const auto margin = (juce::int64) endMarginBlocks * blockSize.load (std::memory_order_relaxed);
    const auto total = getLength();

    if (readerSource == nullptr || total - getPosition() <= margin || isEnded())
    {
        info.clearActiveBufferRegion();
        return false;
    }

    transport.setGain (effectiveGain());
    transport.getNextAudioBlock (info);

    // The meter looks at the first 30 % of the block only.
    auto& buffer = *info.buffer;
    const int measured = (int) (0.3 * buffer.getNumSamples());
    const bool silent = buffer.hasBeenCleared();
    levelLeft.store (silent ? 0.0f : buffer.getMagnitude (0, 0, measured), std::memory_order_relaxed);
    levelRight.store (silent || buffer.getNumChannels() < 2 ? 0.0f : buffer.getMagnitude (1, 0, measured),
                      std::memory_order_relaxed);

    updatePosition();
    if (total - getPosition() > margin)
        return true;

    // The end: fade this block out and stay silent until the next play or seek.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, info.startSample, info.numSamples, 1.0f, 0.0f);

    if (getState() != stopped)
    {
        state.store (stopped);
        if (sampleRate.load() > 0)
        {
            transport.setNextReadPosition (0);
            updatePosition();
        }
    }
    ended.store (true);
    return false;
}

bool InstrumentTrack::seekTo (juce::int64 newPosition)
{
    if (newPosition >= getLength() - (juce::int64) seekMarginBlocks * blockSize.load())
    {
        markEnded();
        return false;
    }

    transport.setNextReadPosition (newPosition);
    updatePosition();
    return true;
}

void InstrumentTrack::markEnded()
{
    ended.store (true);
    state.store (stopped);
}

void InstrumentTrack::resume()
{
    ended.store (false);
    if (readerSource == nullptr)
        return;

    if (! transport.isPlaying())
        transport.start();
    state.store (playing);
}

float InstrumentTrack::computeLevel()
{
    const float left = levelLeft.load (std::memory_order_relaxed);
    const float right = levelRight.load (std::memory_order_relaxed);
    const float k = left < 0.001f ? 0.5f : 0.16f;
    smoothedLeft += (left - smoothedLeft) * k;
    smoothedRight += (right - smoothedRight) * k;

    // "PEAK" below or at 0 (absent, or meaningless) counts as full scale.
    float peak = 1.0f;
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        if (store->getPieceValues().peak > 0.0f)
            peak = store->getPieceValues().peak;

    const double v = ((double) smoothedLeft + (double) smoothedRight) * 4.0 / (double) peak;
    if (v <= 0.0)
        return 0.0f;

    return (float) (0.3 * std::max ((20.0 * std::log10 (v) + 100.0) / 100.0, 0.0) + 0.7 * v);
}

bool InstrumentTrack::isMute() const
{
    return getParent() != nullptr && getParent()->isMute();
}

bool InstrumentTrack::isSolo() const
{
    return getParent() != nullptr && getParent()->isSolo();
}

const AudioController& InstrumentTrack::switchOwner() const noexcept
{
    if (auto* instrument = getParent())
        return *instrument;
    return *this;
}
