// An audio file of a piece in each stored-sample mode: the first byte chooses the file
// type (by its name), the second the piece's "EncryptionType" (1 to 4); the rest is the
// file. The track is built, prepared and rendered for a few blocks, as the player does.

#include "audio/InstrumentTrack.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg" };
    const auto file = fuzzScratchFolder().getChildFile (juce::String ("track") + extensions[data[0] % 4]);
    const int mode = 1 + data[1] % 4;
    writeFuzzInput (file, data + 2, size - 2);

    {
        InstrumentTrack track (file, mode);
        track.prepare (44100.0, 512);
        track.resume();

        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 8; ++block)
            track.render (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    }
    file.deleteFile();
    return 0;
}
