#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** A piece folder made by a test: "NAME.qnt/Audio Files/CODE_name.wav" stems with sample
    values computed by a function, deleted afterwards. */
class GeneratedPiece
{
public:
    using Signal = std::function<float (int channel, juce::int64 frame)>;

    GeneratedPiece() { audioFolder().createDirectory(); }
    ~GeneratedPiece() { root.deleteRecursively(); }

    juce::File folder() const { return root.getChildFile ("Test.qnt"); }
    juce::File audioFolder() const { return folder().getChildFile ("Audio Files"); }

    /** Writes a stem; 16-bit integer WAV unless bits says otherwise (32 is float). */
    juce::File addStem (const juce::String& fileName, juce::int64 frames, const Signal& signal, int channels = 2,
                        int bits = 16, double rate = 44100.0)
    {
        const auto file = audioFolder().getChildFile (fileName);
        writeWav (file, frames, signal, channels, bits, rate);
        return file;
    }

    static void writeWav (const juce::File& file, juce::int64 frames, const Signal& signal, int channels, int bits, double rate)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                               (unsigned int) channels, bits, {}, 0));
        juce::AudioBuffer<float> chunk (channels, 4096);
        for (juce::int64 start = 0; start < frames; start += 4096)
        {
            const int n = (int) juce::jmin ((juce::int64) 4096, frames - start);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    chunk.setSample (c, i, signal (c, start + i));
            writer->writeFromAudioSampleBuffer (chunk, 0, n);
        }
    }

    /** The smallest playable piece in folder: one stereo 16-bit 44.1 kHz stem at 0.1,
        "Audio Files/STEM.wav", of frames; with minimal metadata when asked. */
    static juce::File writeSimplePiece (const juce::File& folder, juce::int64 frames, const juce::String& stem = "001_a",
                                        bool withMetadata = false)
    {
        folder.getChildFile ("Audio Files").createDirectory();
        writeWav (folder.getChildFile ("Audio Files").getChildFile (stem + ".wav"), frames, constant (0.1f), 2, 16, 44100.0);
        if (withMetadata)
            folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/></PIECE_DATA>");
        return folder;
    }

    /** A constant level on both channels. */
    static Signal constant (float value)
    {
        return [value] (int, juce::int64) { return value; };
    }

    /** A level that tells where it was read from: frame / scale, on both channels. */
    static Signal ramp (double scale)
    {
        return [scale] (int, juce::int64 frame) { return (float) ((double) frame / scale); };
    }

private:
    const juce::File root = juce::File::createTempFile ("generated");
};
