#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Wraps a file's reader and applies the process-wide stored-sample mode to the words it
    reads, for targets of at most two channels, before JUCE turns them into floating-point
    samples. Reading happens on the audio thread; there is no allocation. */
class DecodingReader : public juce::AudioFormatReader
{
public:
    explicit DecodingReader (std::unique_ptr<juce::AudioFormatReader> source);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
};
