/*
 * Plays one audio file through a chain of sources: the file reader, an optional read-ahead buffer,
 * and a resampler when the file and device rates differ. prepare builds the chain and must come
 * before any sound; resume then lets render pull blocks from its end, apply the gain, store levels
 * for the meter and stop short of the file's end. The chain counts in file samples, while callers
 * see piece samples, so positions are converted on the way in and out.
 */
#include "audio/InstrumentTrack.h"

#include "audio/AudioFileCheck.h"
#include "audio/DecodingReader.h"

#include <cmath>

InstrumentTrack::InstrumentTrack (const juce::File& audioFile, int storedSampleMode, bool joinsPlayerMix)
    : AudioController ({}, 0), file (audioFile), storedMode (storedSampleMode)
{
    ownsChildren = false;
    trackNode = true;

    if (auto reader = DecodingReader::openChecked (audioFile, storedSampleMode, refusal))
    {
        fileSampleRate = reader->sampleRate;
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
        readerSource->setLooping (false);
        positionable = readerSource.get();
        updateLength();
    }

    presence = true;
    if (joinsPlayerMix)
        AudioController::clearAnySolo();
}

InstrumentTrack::~InstrumentTrack()
{
    // Another file of the same code may have taken the instrument over since.
    if (auto* instrument = getParent())
        if (instrument->getChildren().size() == 1 && instrument->getChildren().front() == this)
            instrument->detachTrack();

    // The plain pointers go first, then the sources from last to first, since each reads from the
    // one before it.
    master = nullptr;
    positionable = nullptr;
    resampler.reset();
    readAhead.reset();
    readerSource.reset();
}

double InstrumentTrack::deviceToFile() const noexcept
{
    return deviceSampleRate > 0.0 && fileSampleRate > 0.0 ? deviceSampleRate / fileSampleRate : 1.0;
}

double InstrumentTrack::fileToPiece() const noexcept
{
    return pieceSampleRate > 0.0 && fileSampleRate > 0.0 ? pieceSampleRate / fileSampleRate : 1.0;
}

juce::int64 InstrumentTrack::deviceToPiece (juce::int64 deviceSamples) const noexcept
{
    if (deviceSampleRate <= 0.0 || fileSampleRate <= 0.0)
        return deviceSamples;
    // The file's rate cancels out, leaving device to piece. Four blocks of 512 on a 96 kHz device
    // are 2048 samples, or 940.8 at a piece rate of 44.1 kHz, rounded up to 941 so that the margin
    // is never short.
    return (juce::int64) std::ceil ((double) deviceSamples * fileToPiece() / deviceToFile());
}

void InstrumentTrack::setPieceSampleRate (double rate) noexcept
{
    // 0 stands for the file's own rate; a NaN or infinite rate ends up there too.
    pieceSampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 0.0;
    updateLength();
    updatePosition();
}

void InstrumentTrack::updateLength()
{
    // At the file's own rate the count is exact; another rate rounds down.
    const bool own = fileToPiece() == 1.0;
    const auto total = readerSource != nullptr ? readerSource->getTotalLength() : 0;
    // For example 1001 samples of a 32 kHz file in a 48 kHz piece are 1501.5, stored as 1501.
    length.store (own ? total : (juce::int64) ((double) total * fileToPiece()));
    sampleRate.store (readerSource != nullptr ? (int) (pieceSampleRate > 0.0 ? pieceSampleRate : fileSampleRate) : 0);
}

void InstrumentTrack::prepare (double newDeviceRate, int deviceBlockSize, int maxBlockSize, juce::TimeSliceThread* readAheadThread)
{
    if (newDeviceRate <= 0.0 || deviceBlockSize <= 0)
        return; // no device: the track stays silent

    maxBlockSize = juce::jmax (maxBlockSize, deviceBlockSize);

    if (readerSource != nullptr)
    {
        // The read position survives a new preparation (another device, rate or size).
        const auto filePosition = positionable != nullptr ? positionable->getNextReadPosition() : 0;

        // The position was read first because positionable may point into the read-ahead buffer
        // destroyed here; it is set again before its next use.
        master = nullptr;
        resampler.reset();
        readAhead.reset();

        if (readAheadThread != nullptr)
            readAhead = std::make_unique<ReadAheadSource> (*readerSource, *readAheadThread, 2);
        positionable = readAhead != nullptr ? static_cast<juce::PositionableAudioSource*> (readAhead.get())
                                            : static_cast<juce::PositionableAudioSource*> (readerSource.get());
        positionable->setNextReadPosition (filePosition);

        if (readAhead != nullptr)
        {
            // Room for four of the largest blocks at the file's rate, and the usual margin.
            const auto fileSamplesPerBlock = (int) std::ceil ((double) maxBlockSize * fileSampleRate / newDeviceRate) + 64;
            // With blocks of 512, a 44.1 kHz file and a 48 kHz device, a block needs 471 + 64 =
            // 535 file samples; four make 2140, so the minimum of 16384 applies. Blocks of 8192
            // need 30364.
            readAhead->prepare (juce::jmax (readAheadSamples, 4 * fileSamplesPerBlock), fileSampleRate);
        }

        // At the file's own rate a resampler would only copy: it is left out.
        if (fileSampleRate != newDeviceRate)
        {
            // The false keeps the resampler from deleting its input, which readAhead or
            // readerSource owns.
            resampler = std::make_unique<juce::ResamplingAudioSource> (positionable, false, 2);
            resampler->setResamplingRatio (fileSampleRate / newDeviceRate);
            master = resampler.get();
        }
        else
        {
            master = positionable;
        }

        // The resampler passes this call on to its input. A read-ahead buffer without a resampler
        // was already prepared above.
        if (resampler != nullptr)
            resampler->prepareToPlay (maxBlockSize, newDeviceRate);
        else if (readAhead == nullptr)
            readerSource->prepareToPlay (maxBlockSize, newDeviceRate);
    }

    deviceSampleRate = newDeviceRate;
    blockSize.store (deviceBlockSize);
    updatePosition();
}

void InstrumentTrack::updatePosition()
{
    if (positionable == nullptr || master == nullptr)
    {
        position.store (0, std::memory_order_relaxed);
        return;
    }

    const auto filePosition = positionable->getNextReadPosition();
    position.store (fileToPiece() == 1.0 ? filePosition : (juce::int64) ((double) filePosition * fileToPiece()),
                    std::memory_order_relaxed);
}

bool InstrumentTrack::render (const juce::AudioSourceChannelInfo& info, bool waitForReadAhead)
{
    // The margins are device blocks, counted here in the piece's samples.
    const auto margin = deviceToPiece ((juce::int64) endMarginBlocks * blockSize.load (std::memory_order_relaxed));
    const auto total = getLength();

    if (master == nullptr || total - getPosition() <= margin || isEnded())
    {
        info.clearActiveBufferRegion();
        return false;
    }

    if (! playingFlag.load (std::memory_order_relaxed))
    {
        info.clearActiveBufferRegion();
        return true;
    }

    if (waitForReadAhead && readAhead != nullptr)
    {
        // The resampler asks for about numSamples / ratio file samples, plus its taps.
        const int fileSamples = (int) std::ceil ((double) info.numSamples / deviceToFile()) + 8;
        readAhead->waitUntilReady (fileSamples, offlineWaitMs);
    }

    const float fixed = fixedGain.load (std::memory_order_relaxed);
    const float gain = fixed >= 0.0f ? fixed : effectiveGain();
    master->getNextAudioBlock (info);

    auto& buffer = *info.buffer;
    // The ramp starts where the last block's gain ended, so a gain change does not jump at the
    // block boundary.
    const float from = lastGain < 0.0f ? gain : lastGain;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, info.startSample, info.numSamples, from, gain);
    lastGain = gain;

    // The meter looks at the first 30 % of the block only.
    const int measured = (int) (0.3 * buffer.getNumSamples());
    const bool silent = buffer.hasBeenCleared();
    levelLeft.store (silent ? 0.0f : buffer.getMagnitude (0, 0, measured), std::memory_order_relaxed);
    levelRight.store (silent || buffer.getNumChannels() < 2 ? 0.0f : buffer.getMagnitude (1, 0, measured),
                      std::memory_order_relaxed);

    updatePosition();
    // The same margin is tested before and after the block, so the block that reaches it is the
    // one faded. With a margin of 2048, a block of 512 that starts with 2560 samples left is the
    // last one heard.
    if (total - getPosition() > margin)
        return true;

    // The end: fade this block out and stay silent until the next play or seek.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, info.startSample, info.numSamples, 1.0f, 0.0f);

    if (getState() != stopped)
    {
        state.store (stopped);
        positionable->setNextReadPosition (0);
        if (resampler != nullptr)
            resampler->flushBuffers();
        updatePosition();
    }
    // The position may be back at 0, far from the end, so this flag is what keeps render silent
    // until resume clears it.
    ended.store (true);
    return false;
}

bool InstrumentTrack::seekTo (juce::int64 newPosition)
{
    // A refused target leaves the read position where it was. An accepted one does not clear the
    // ended flag; resume does that.
    if (newPosition >= getLength() - deviceToPiece ((juce::int64) seekMarginBlocks * blockSize.load()))
    {
        markEnded();
        return false;
    }

    if (positionable != nullptr)
    {
        // Rounded up, so that the file position read back gives the position sought.
        const auto filePosition = fileToPiece() == 1.0 ? newPosition
                                                       : (juce::int64) std::ceil ((double) newPosition / fileToPiece());
        // Position 1000 in a 48 kHz piece is 918.75 in a 44.1 kHz file. 919 reads back as 1000,
        // whereas 918 would read back as 999.
        positionable->setNextReadPosition (filePosition);
        if (resampler != nullptr)
            resampler->flushBuffers();
    }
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
    // After a natural end playback restarts from 0, where render left the position. Without a
    // reader the state stays as it is.
    ended.store (false);
    if (readerSource == nullptr)
        return;

    playingFlag.store (true);
    state.store (playing);
}

float InstrumentTrack::computeLevel()
{
    const float left = levelLeft.load (std::memory_order_relaxed);
    const float right = levelRight.load (std::memory_order_relaxed);
    // The left level picks the factor for both channels: near silence half the remaining gap
    // closes per call, otherwise 16 %.
    const float k = left < 0.001f ? 0.5f : 0.16f;
    smoothedLeft += (left - smoothedLeft) * k;
    smoothedRight += (right - smoothedRight) * k;

    // "PEAK" below or at 0 (absent, or meaningless) counts as full scale.
    const float scale = peak > 0.0f ? peak : 1.0f;

    const double v = ((double) smoothedLeft + (double) smoothedRight) * 4.0 / (double) scale;
    if (v <= 0.0)
        return 0.0f;

    // Mixes 30 % of a decibel scale, where -100 dB is 0 and 0 dB is 1, with 70 % of the linear
    // value: v = 0.1 gives 0.3 * 0.8 + 0.07 = 0.31. Nothing caps the result at 1.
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
    // The instrument holds the switches for its track; a track without a parent answers for
    // itself.
    if (auto* instrument = getParent())
        return *instrument;
    return *this;
}
