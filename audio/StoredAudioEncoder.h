#pragma once

#include <juce_core/juce_core.h>

/** Writes an audio file in one of the stored-sample modes (audio/StoredSampleFormat.h)
    as 32-bit integer PCM WAV, which keeps every bit of every transformed word. Integer
    sources come back exactly when played in the same mode; floating-point sources are
    first converted to 32-bit integers. Any thread. */
class StoredAudioEncoder
{
public:
    /** Returns an empty string on success, else what went wrong. */
    static juce::String encode (const juce::File& input, const juce::File& output, int mode);
};
