/*
 * Converts a mono or stereo audio file to a WAV file of 32-bit integer samples, passing each block
 * through the chosen storage mode. The input is checked and its size worked out before anything is
 * written; the data then goes to a temporary file, which replaces the output as the last step. A
 * failure returns a message for the user, and success returns an empty string.
 */
#include "audio/StoredAudioEncoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/AudioFileCheck.h"
#include "audio/StoredSampleFormat.h"
#include "core/FileReplacement.h"

#include <limits>

namespace
{
// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in four bytes is 44 AC 00
// 00.
void writeLittleEndian (juce::OutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xFF));
}
} // namespace

juce::String StoredAudioEncoder::encode (const juce::File& input, const juce::File& output, int mode)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (const auto unreadable = AudioFileCheck::findUnreadableStructure (input); unreadable.isNotEmpty())
        return input.getFullPathName() + " " + unreadable;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    if (reader == nullptr)
        return "cannot read " + input.getFullPathName();
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "only mono and stereo files can be stored";

    const int channels = (int) reader->numChannels;
    const auto frames = reader->lengthInSamples;
    // The RIFF header counts in 32 bits.
    const auto totalBytes = 44 + frames * channels * 4;
    // The RIFF size leaves out its own first 8 bytes. For stereo the limit is 536870907 frames.
    // The 32-bit casts below rely on this check.
    if (frames < 0 || totalBytes - 8 > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return "the file is too long to be stored in one WAV file";
    // Deletes its file when it goes out of scope, so the early returns below leave an existing
    // output as it was. The stream has a scope of its own, to be closed before the file is moved.
    juce::TemporaryFile temporary (output);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return "cannot write " + output.getFullPathName();

        const auto dataBytes = (juce::uint32) (frames * channels * 4);
        out.write ("RIFF", 4);
        // The 44 header bytes less the first 8.
        writeLittleEndian (out, 36 + dataBytes, 4);
        out.write ("WAVEfmt ", 8);
        writeLittleEndian (out, 16, 4);
        writeLittleEndian (out, 1, 2); // integer PCM
        writeLittleEndian (out, (juce::uint32) channels, 2);
        writeLittleEndian (out, (juce::uint32) reader->sampleRate, 4);
        // Bytes per second: 44100 Hz in stereo gives 352800.
        writeLittleEndian (out, (juce::uint32) (reader->sampleRate * channels * 4), 4);
        writeLittleEndian (out, (juce::uint32) channels * 4, 2);
        writeLittleEndian (out, 32, 2);
        out.write ("data", 4);
        writeLittleEndian (out, dataBytes, 4);

        constexpr int chunk = 65536;
        // Room for two channels, one after the other; a mono file leaves the second half unused.
        juce::HeapBlock<int> words ((size_t) chunk * 2);
        int* destinations[3] = { words.get(), words.get() + chunk, nullptr };

        for (juce::int64 start = 0; start < frames; start += chunk)
        {
            const int count = (int) juce::jmin ((juce::int64) chunk, frames - start);
            if (! reader->read (destinations, channels, start, count, false))
                return "cannot read " + input.getFullPathName();

            for (int c = 0; c < channels; ++c)
            {
                // For such formats the reader puts the bits of floats into the int buffer, so they
                // are copied out as a float and scaled. Integer formats already arrive scaled to
                // the full 32 bits.
                if (reader->usesFloatingPointData)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        float sample;
                        std::memcpy (&sample, destinations[c] + i, sizeof (sample));
                        // Full scale 1.0 would give 2147483648, one more than an int holds, so it
                        // is limited to 2147483647. This needs double, as a float cannot represent
                        // that limit exactly.
                        destinations[c][i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, (double) sample * 2147483648.0);
                    }
                }
                StoredSampleFormat::apply (mode, destinations[c], count);
            }

            // The channels were processed separately; WAV wants them interleaved, frame by frame.
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    writeLittleEndian (out, (juce::uint32) destinations[c][i], 4);
        }

        // The results of the single writes are not looked at, so this check against the expected
        // size has to pass before the output is replaced.
        if (! FileReplacement::flushedWhole (out, totalBytes))
            return "cannot write " + output.getFullPathName();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot write " + output.getFullPathName();
    return {};
}
