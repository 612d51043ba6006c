#include "audio/DecodingReader.h"

#include "audio/AudioFileCheck.h"
#include "core/RegularFileStream.h"

#include "audio/StoredSampleFormat.h"
#include "core/StrictUtf8.h"

#include <cmath>
#include <cstring>

DecodingReader::DecodingReader (std::unique_ptr<juce::AudioFormatReader> reader, int storedSampleMode, juce::int64 playableLength)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()), source (std::move (reader)), mode (storedSampleMode)
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = juce::jlimit ((juce::int64) 0, source->lengthInSamples, playableLength);
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    // JUCE's readers make these strings from the file's bytes without a strict check
    // (a WAV's bext and INFO chunks): only well-formed ones go on.
    const auto& found = source->metadataValues;
    for (int i = 0; i < found.size(); ++i)
        if (StrictUtf8::isValid (found.getAllKeys()[i]) && StrictUtf8::isValid (found.getAllValues()[i]))
            metadataValues.set (found.getAllKeys()[i], found.getAllValues()[i]);
    source->metadataValues.clear();
}

bool DecodingReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    if (numSamples <= 0)
        return true;

    // The part of the request that lies inside the playable length.
    const auto first = juce::jmax ((juce::int64) 0, startSampleInFile);
    const auto last = juce::jmin (startSampleInFile + numSamples, lengthInSamples);
    const int count = last > first ? (int) (last - first) : 0;
    const int skip = count > 0 ? (int) (first - startSampleInFile) : numSamples;

    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        if (auto* words = destChannels[channel])
        {
            words += startOffsetInDestBuffer;
            std::memset (words, 0, sizeof (int) * (size_t) skip);
            const int tail = numSamples - skip - count;
            if (tail > 0)
                std::memset (words + skip + count, 0, sizeof (int) * (size_t) tail);
        }
    }

    if (count == 0)
        return true;

    if (! source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer + skip, first, count))
        return false;

    // The list of channels ends at the first missing one: a mono file is decoded once.
    const int decodedChannels = numDestChannels > 2 ? 0 : numDestChannels;
    for (int channel = 0; channel < numDestChannels && destChannels[channel] != nullptr; ++channel)
    {
        auto* words = destChannels[channel] + startOffsetInDestBuffer + skip;
        if (channel < decodedChannels)
            StoredSampleFormat::apply (mode, words, count);

        if (usesFloatingPointData)
        {
            auto* samples = reinterpret_cast<float*> (words);
            for (int i = 0; i < count; ++i)
            {
                const float s = samples[i];
                samples[i] = std::isfinite (s) ? juce::jlimit (-maxFloatSample, maxFloatSample, s) : 0.0f;
            }
        }
    }

    return true;
}

std::unique_ptr<DecodingReader> DecodingReader::openChecked (const juce::File& file, int storedSampleMode, juce::String& refusal)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The format is chosen by the file's extension. The stream is buffered: a reader asks
    // for a block's worth at a time, which would otherwise be a system call each. Only a
    // regular file is opened: the file may have been replaced since the folder was listed,
    // and a pipe's open would block the reading thread for ever.
    std::unique_ptr<juce::AudioFormatReader> reader;
    refusal = AudioFileCheck::findUnreadableStructure (file);
    juce::String why;
    if (refusal.isEmpty())
        if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()))
            if (auto stream = RegularFileStream::open (file, RegularFileStream::Links::follow, why))
                reader.reset (format->createReaderFor (new juce::BufferedInputStream (stream.release(), 65536, true), true));

    if (reader == nullptr)
        return nullptr;
    const auto check = AudioFileCheck::check (file, *reader);
    if (! check.accepted)
    {
        refusal = check.reason;
        return nullptr;
    }
    return std::make_unique<DecodingReader> (std::move (reader), storedSampleMode, check.playableLength);
}
