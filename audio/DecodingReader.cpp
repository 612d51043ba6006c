#include "audio/DecodingReader.h"

#include "audio/StoredSampleFormat.h"

DecodingReader::DecodingReader (std::unique_ptr<juce::AudioFormatReader> reader)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()), source (std::move (reader))
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    metadataValues = source->metadataValues;
}

bool DecodingReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    if (! source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples))
        return false;

    if (numDestChannels > 2)
        return true;

    const int mode = StoredSampleFormat::encryptionMode().load (std::memory_order_relaxed);
    for (int channel = 0; channel < numDestChannels && destChannels[channel] != nullptr; ++channel)
        StoredSampleFormat::apply (mode, destChannels[channel] + startOffsetInDestBuffer, numSamples);

    return true;
}
