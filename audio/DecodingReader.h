#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Wraps a file's reader: applies the piece's stored-sample mode to the words it reads,
    for targets of at most two channels, before JUCE turns them into floating-point
    samples, and keeps what a hostile file can deliver in bounds.

    Only samples inside the playable length are read from the file and decoded; anything
    outside it is silence (a decoded run of padding zeros would be full-scale noise in
    modes 3 and 4). Floating-point samples that are not finite become 0, and larger than
    maxFloatSample are limited to it. Reads happen on the read-ahead thread or the audio
    thread; there is no allocation.
*/
class DecodingReader : public juce::AudioFormatReader
{
public:
    DecodingReader (std::unique_ptr<juce::AudioFormatReader> source, int storedSampleMode, juce::int64 playableLength);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    int getStoredSampleMode() const noexcept { return mode; }

    /** A stem of a piece opened as the player opens it: the file's structure checked before
        any reader sees it, its reader chosen by the extension over a buffered stream and
        checked (AudioFileCheck), and decoded in the stored-sample mode. Null, with the
        reason in refusal when the file was refused (empty when no format reads it). */
    static std::unique_ptr<DecodingReader> openChecked (const juce::File& file, int storedSampleMode, juce::String& refusal);

    /** +12 dB over full scale: room for float stems that were mixed hot, not for 1e30. */
    static constexpr float maxFloatSample = 4.0f;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    const int mode;
};
