#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Decides whether an audio file of a piece can be played safely, before any of it is
    read for playback. A piece's files come from other people: a header can claim any
    channel count, sample format or length, and JUCE's readers trust it (a frame wider
    than their internal buffer makes them loop for ever, an unusual bit depth leaves the
    block untouched, a claimed length far beyond the file is padded with zeros).

    Accepted: 1 to 8 channels; 8, 16, 24 or 32-bit integer or 32 or 64-bit float samples;
    8 kHz to 384 kHz; a length of at least one sample that the file's size can hold. For
    uncompressed files (WAV, AIFF) the sample data must really be in the file: a file cut
    short is played up to where its data ends. Any thread.
*/
class AudioFileCheck
{
public:
    struct Result
    {
        bool accepted = false;
        /** Why the file was refused (empty when accepted). */
        juce::String reason;
        /** The samples that may be read: the header's length, or less when the file was
            cut short. */
        juce::int64 playableLength = 0;
    };

    static Result check (const juce::File& file, const juce::AudioFormatReader& reader);

    /** Whether a file may be handed to JUCE's readers at all; called before any reader is
        made. The file's content decides, not its name. Empty when the file may be opened,
        otherwise why not. Any thread.
        - An AIFF comment ("COMT") or marker ("MARK") chunk must hold the entries it counts:
          JUCE's reader reads every entry a count claims, up to 65 535 a chunk and in any
          number of chunks, on past the chunk and the end of the file, so a file of a few
          hundred bytes could keep it busy for minutes. Its instrument chunk ("INST") must
          fit in the file: the reader allocates what it claims. Its category chunk
          ("cate") must hold whole tags where the reader looks for them: it reads three
          bytes at each place a tag may start, past the end of the chunk's data when
          fewer are left.
        - A WAV metadata chunk that JUCE's reader takes whole ("bext", "smpl", "inst",
          "cue ", "LIST", "acid", "axml", "iXML", "Trkn") must fit in the file: the reader
          allocates what the chunk claims (gigabytes, for a few bytes of file), and walks
          a "LIST" that runs past the end of the file for ever. */
    static juce::String findUnreadableStructure (const juce::File& file);

    /** Where the sample data of an uncompressed WAV or AIFF file begins, read from its
        chunks; -1 for other files or when no data chunk is found. */
    static juce::int64 findSampleDataOffset (const juce::File& file);

    static constexpr int maxChannels = 8;
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;
    /** The most sample frames a compressed file may claim per byte it holds: far more
        than a lossless or lossy codec achieves even on digital silence. */
    static constexpr double maxCompressedFramesPerByte = 8192.0;
    /** The largest AIFF "cate" chunk checked (a few hundred bytes in real files). */
    static constexpr juce::int64 maxCategoryBytes = 65536;

private:
    static juce::String findUnreadableWavChunk (juce::InputStream& in, bool bigEndian);
};
