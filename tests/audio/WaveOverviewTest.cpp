#include <gtest/gtest.h>

#include "audio/WaveOverview.h"
#include "../support/GeneratedPiece.h"
#include "../support/PipeWatchdog.h"

#include <cmath>

namespace
{
/** The reference a plain reading of the samples gives: per window of frames, the largest
    magnitude on each channel, as ceil(peak × 255) limited to 255. */
std::vector<std::uint8_t> referencePeaks (const GeneratedPiece::Signal& signal, juce::int64 frames, int channels, int window)
{
    std::vector<std::uint8_t> peaks;
    for (juce::int64 start = 0; start < frames; start += window)
        for (int channel = 0; channel < 2; ++channel)
        {
            float peak = 0.0f;
            for (juce::int64 i = start; i < juce::jmin (frames, start + window); ++i)
                peak = juce::jmax (peak, std::abs (signal (channels == 1 ? 0 : channel, i)));
            peaks.push_back ((std::uint8_t) std::ceil (juce::jmin (1.0f, peak) * 255.0f));
        }
    return peaks;
}
} // namespace

// Peaks of every 10 ms window on each channel, against a plain reading of the samples:
// at 48 kHz (480 frames a window) with a short last window, a mono stem shown on both
// sides, a sound too quiet for one step still visible, and a clipped one held at full.
TEST (WaveOverview, PeaksAreTheLargestMagnitudeOfEveryTenMilliseconds)
{
    GeneratedPiece piece;
    const GeneratedPiece::Signal stereo = [] (int channel, juce::int64 frame) {
        if (channel == 0)
            return (float) (0.9 * std::sin ((double) frame * 0.01) * ((double) (frame % 2000) / 2000.0));
        return frame == 1234 ? -1.5f : (frame == 2000 ? 0.0001f : 0.0f); // clipped once, then a whisper
    };
    const GeneratedPiece::Signal mono = [] (int, juce::int64 frame) { return (float) ((double) (frame % 480) / 960.0); };

    struct Case
    {
        const char* name;
        GeneratedPiece::Signal signal;
        int channels;
        double rate;
        juce::int64 frames;
    };
    const Case cases[] = {
        { "001_stereo.wav", stereo, 2, 48000.0, 4800 * 2 + 123 },
        { "002_mono.wav", mono, 1, 44100.0, 441 * 7 },
    };
    for (const auto& c : cases)
    {
        const auto file = piece.addStem (c.name, c.frames, c.signal, c.channels, 32, c.rate);
        const auto stem = WaveOverview::computeStem (file, 1);
        ASSERT_TRUE (stem.has_value()) << c.name;
        const int window = (int) std::llround (c.rate / 100.0);
        EXPECT_EQ (stem->peaks, referencePeaks (c.signal, c.frames, c.channels, window)) << c.name;
        EXPECT_EQ (stem->getNumWindows(), (int) ((c.frames + window - 1) / window)) << c.name;
        EXPECT_TRUE (stem->isFrom (file));
    }

    // The whisper (0.0001 of full scale) shows as one step; the clipped sample as 255.
    const auto stem = WaveOverview::computeStem (piece.audioFolder().getChildFile ("001_stereo.wav"), 1);
    EXPECT_EQ (stem->peaks[2 * (2000 / 480) + 1], 1);
    EXPECT_EQ (stem->peaks[2 * (1234 / 480) + 1], 255);
}

// What cannot be read gives no outline, and a stop asked for ends the work.
TEST (WaveOverview, RefusedFilesAndStopsGiveNothing)
{
    GeneratedPiece piece;
    const auto garbage = piece.audioFolder().getChildFile ("003_broken.wav");
    garbage.replaceWithText ("RIFF and nothing like a WAV");
    EXPECT_FALSE (WaveOverview::computeStem (garbage, 1).has_value());
    EXPECT_FALSE (WaveOverview::computeStem (piece.audioFolder().getChildFile ("004_missing.wav"), 1).has_value());

    const auto file = piece.addStem ("005_long.wav", 44100 * 3, GeneratedPiece::constant (0.5f));
    const std::atomic<bool> stop { true };
    EXPECT_FALSE (WaveOverview::computeStem (file, 1, &stop).has_value());

    // A stem replaced by a pipe after the piece was listed is refused without being opened
    // (the overview's thread would wait in open for a writer, and quitting with it).
    for (const char* name : { "006_pipe.wav", "007_pipe.aif", "008_pipe.flac" })
    {
        const auto fifo = piece.audioFolder().getChildFile (name);
        PipeWatchdog pipe (fifo, 5000);
        ASSERT_TRUE (pipe.isReady()) << name;
        EXPECT_FALSE (WaveOverview::computeStem (fifo, 1).has_value()) << name;
        pipe.stop();
        EXPECT_FALSE (pipe.hadToRelease()) << name;
    }
}

// The cache keeps what it was given; a stem is out of date once its file changes; and a
// damaged cache file is refused whole, whatever the damage.
TEST (WaveOverview, TheCacheReadsBackOnlyWhatItWrote)
{
    GeneratedPiece piece;
    const auto file = piece.addStem ("001_a.wav", 4410, GeneratedPiece::ramp (4410.0));
    auto stem = WaveOverview::computeStem (file, 1);
    ASSERT_TRUE (stem.has_value());
    WaveOverview::Stem second;
    second.fileName = juce::String::fromUTF8 ("077_violons \xc3\xa9t\xc3\xa9.wav");
    second.fileSize = 12;
    second.fileModified = -5;
    second.peaks = { 1, 2, 3, 4 };
    const std::vector<WaveOverview::Stem> stems { *stem, second };

    const auto bytes = WaveOverview::serialise (stems);
    const auto back = WaveOverview::parse (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (back.has_value());
    ASSERT_EQ (back->size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ ((*back)[i].fileName, stems[i].fileName);
        EXPECT_EQ ((*back)[i].fileSize, stems[i].fileSize);
        EXPECT_EQ ((*back)[i].fileModified, stems[i].fileModified);
        EXPECT_EQ ((*back)[i].peaks, stems[i].peaks);
    }

    // The file written again (other samples, another date): the stem is out of date.
    EXPECT_TRUE ((*back)[0].isFrom (file));
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    EXPECT_FALSE ((*back)[0].isFrom (file));

    // Every cut of the file is refused, and so is every kind of damage.
    for (size_t cut = 0; cut < bytes.getSize(); ++cut)
        EXPECT_FALSE (WaveOverview::parse (bytes.getData(), cut).has_value()) << cut;
    auto damaged = [&bytes] (size_t offset, std::vector<std::uint8_t> replacement) {
        juce::MemoryBlock copy (bytes);
        for (size_t i = 0; i < replacement.size(); ++i)
            copy[offset + i] = (char) replacement[i];
        return copy;
    };
    const auto nameAt = 16 + 4; // after the header and the first name's length
    const auto secondNameLength = 16 + 4 + stem->fileName.getNumBytesAsUTF8() + 8 + 8 + 4 + stem->peaks.size();
    struct Damage
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    juce::MemoryBlock trailing (bytes);
    trailing.append ("x", 1);
    const Damage damages[] = {
        { "magic", damaged (0, { 'Q', 'O', 'V', 'X' }) },
        { "version", damaged (4, { 2 }) },
        { "window length", damaged (8, { 20 }) },
        { "stem count beyond the limit", damaged (12, { 0xFF, 0xFF, 0, 0 }) },
        { "more stems than there are", damaged (12, { 3 }) },
        { "a name with a folder", damaged (nameAt, { '.', '/' }) },
        { "a name that is not UTF-8", damaged (nameAt, { 0xC3, 0x28 }) },
        { "an empty name", damaged (16, { 0, 0, 0, 0 }) },
        { "a name longer than the file", damaged (secondNameLength, { 0xFF, 0xFF, 0, 0 }) },
        { "more windows than bytes", damaged (bytes.getSize() - 8, { 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "a byte after the last stem", trailing },
    };
    for (const auto& d : damages)
        EXPECT_FALSE (WaveOverview::parse (d.bytes.getData(), d.bytes.getSize()).has_value()) << d.what;
    EXPECT_FALSE (WaveOverview::parse (nullptr, 0).has_value());
}

// One cache file per piece, in the user's cache folder (XDG), named after the piece's path.
TEST (WaveOverview, EachPieceHasItsOwnCacheFile)
{
    const auto a = WaveOverview::cacheFileFor (juce::File ("/music/Bach/Suite.qnt"));
    const auto b = WaveOverview::cacheFileFor (juce::File ("/music/Bach/Suite 2.qnt"));
    EXPECT_NE (a, b);
    EXPECT_EQ (a, WaveOverview::cacheFileFor (juce::File ("/music/Bach/Suite.qnt")));
    EXPECT_EQ (a.getParentDirectory(), WaveOverview::cacheFolder());
    EXPECT_TRUE (a.getFileName().endsWith (".qov"));
    EXPECT_TRUE (WaveOverview::cacheFolder().getFullPathName().endsWith ("Quintara/overviews"));
}
