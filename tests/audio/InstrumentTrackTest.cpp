/*
 * Plays generated audio files through InstrumentTrack block by block and checks samples, return
 * values, positions and meter levels. A test usually creates a file with GeneratedPiece, builds a
 * track on it, calls prepare and resume, and then pulls blocks with renderOnce. Each such call
 * moves the same track forward, so the order and number of calls decide what is heard. Mute is
 * applied through the catalogue node that the track is attached to, while a fixed gain is set on
 * the track itself.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/InstrumentTrack.h"
#include "audio/StoredAudioEncoder.h"
#include "audio/StoredSampleFormat.h"
#include "../support/GeneratedPiece.h"

namespace
{
constexpr int blockSize = 512;

// AudioBuffer does not clear its memory when it is created with a size. A peak of exactly 0
// therefore shows that render wrote silence, not that it left the buffer alone.
struct Block
{
    juce::AudioBuffer<float> buffer { 2, blockSize };
    bool rendered = false;

    float at (int channel, int sample) const { return buffer.getSample (channel, sample); }
    float peak() const { return buffer.getMagnitude (0, blockSize); }
};

// Renders the next 512 samples into a new buffer and keeps render's result beside them, so a test
// can tell a block that sounds but reports the end from an ordinary one.
Block renderOnce (InstrumentTrack& track)
{
    Block block;
    block.rendered = track.render (juce::AudioSourceChannelInfo (&block.buffer, 0, blockSize));
    return block;
}

} // namespace

TEST (InstrumentTrack, StopsFourBlocksBeforeTheEndWithAFade)
{
    GeneratedPiece piece;
    // This makes 5220 samples; the extra 100 keep the end of the file off a block boundary.
    const juce::int64 frames = 10 * blockSize + 100;
    InstrumentTrack track (piece.addStem ("001_a.wav", frames, GeneratedPiece::constant (0.5f)));
    track.prepare (44100.0, blockSize);
    track.resume();

    std::vector<Block> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back (renderOnce (track));

    // After block 6, 10 * 512 + 100 - 7 * 512 = 1636 <= 2048 samples are left: that block
    // fades and reports the end, and every later block is silent.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (blocks[(size_t) i].rendered) << i;
        EXPECT_NEAR (blocks[(size_t) i].at (0, 300), 0.5f, 1.0e-4f) << i;
    }
    EXPECT_FALSE (blocks[6].rendered);
    // The block that returns false is still audible: it starts at the full 0.5 and reaches about 0
    // at its last sample, so a caller must not drop it.
    EXPECT_NEAR (blocks[6].at (0, 0), 0.5f, 1.0e-4f);
    EXPECT_NEAR (blocks[6].at (0, blockSize - 1), 0.0f, 1.0e-3f);
    for (int i = 7; i < 10; ++i)
        EXPECT_EQ (blocks[(size_t) i].peak(), 0.0f) << i;
    EXPECT_EQ (track.getState(), InstrumentTrack::stopped);
}

TEST (InstrumentTrack, SeekingNearTheEndIsRefused)
{
    GeneratedPiece piece;
    const juce::int64 frames = 20 * blockSize;
    InstrumentTrack track (piece.addStem ("001_a.wav", frames, GeneratedPiece::constant (0.25f)));
    track.prepare (44100.0, blockSize);
    EXPECT_EQ (track.getLength(), frames);

    track.resume();
    // With 10240 samples, position 8704 leaves exactly three blocks and is refused, which also
    // marks the track as ended. Position 8703, one sample earlier, is accepted even after that
    // refusal.
    EXPECT_FALSE (track.seekTo (frames - 3 * blockSize));
    EXPECT_TRUE (track.isEnded());

    EXPECT_TRUE (track.seekTo (frames - 3 * blockSize - 1));
    EXPECT_EQ (track.getPosition(), frames - 3 * blockSize - 1);
}

TEST (InstrumentTrack, FilesWithoutAReaderAreSilent)
{
    GeneratedPiece piece;
    const auto mp3 = piece.audioFolder().getChildFile ("001_song.mp3");
    // The file exists but holds plain text, so the track has to cope with a file that cannot be
    // read, not with a missing one.
    mp3.replaceWithText ("ID3 not really an mp3");
    InstrumentTrack track (mp3);
    track.prepare (44100.0, blockSize);
    track.resume();

    EXPECT_FALSE (track.hasReader());
    EXPECT_EQ (track.getLength(), 0);
    EXPECT_EQ (track.getPosition(), 0);
    const auto block = renderOnce (track);
    EXPECT_FALSE (block.rendered);
    EXPECT_EQ (block.peak(), 0.0f);
}

TEST (InstrumentTrack, MonoFilesSoundTheSameInBothChannels)
{
    GeneratedPiece piece;
    // The ramp rises over 4096 samples, so sample i should be i / 4096; sample 37, for instance,
    // is about 0.009. A shifted or repeated read would show up as a wrong value.
    InstrumentTrack track (piece.addStem ("001_mono.wav", 8 * blockSize, GeneratedPiece::ramp (8.0 * blockSize), 1));
    track.prepare (44100.0, blockSize);
    track.resume();

    const auto block = renderOnce (track);
    for (int i = 0; i < blockSize; i += 37)
    {
        // Both channels must carry the identical value, so this comparison allows no tolerance,
        // unlike the one against the ramp.
        EXPECT_EQ (block.at (0, i), block.at (1, i));
        EXPECT_NEAR (block.at (0, i), (float) i / (8.0f * blockSize), 1.0e-4f);
    }
}

TEST (InstrumentTrack, EveryStoredModeDecodesBackToTheOriginal)
{
    GeneratedPiece piece;
    // The channel number shifts the phase of the sine, so swapped or duplicated channels fail. Six
    // blocks are long enough to keep the end fade out of the test: after the first block 2560
    // samples are left, more than the 2048 at which it starts.
    const auto original = piece.addStem ("001_plain.wav", 6 * blockSize, [] (int channel, juce::int64 frame) {
        return (float) std::sin (0.01 * (double) frame + channel) * 0.7f;
    });

    std::map<int, std::vector<float>> heard;
    for (int mode : { 1, 2, 3, 4 })
    {
        const auto stored = piece.audioFolder().getChildFile ("001_mode" + juce::String (mode) + ".wav");
        // The track below needs this file, so a failed encoding ends the test here.
        ASSERT_EQ (StoredAudioEncoder::encode (original, stored, mode), "");

        InstrumentTrack track (stored, mode);
        track.prepare (44100.0, blockSize);
        track.resume();
        const auto block = renderOnce (track);
        for (int i = 0; i < blockSize; ++i)
        {
            // ASSERT stops at the first wrong sample, where EXPECT could print up to 1024 failures
            // for each mode.
            ASSERT_NEAR (block.at (0, i), std::sin (0.01 * i) * 0.7f, 1.0e-4f) << "mode " << mode << " sample " << i;
            ASSERT_NEAR (block.at (1, i), std::sin (0.01 * i + 1) * 0.7f, 1.0e-4f) << "mode " << mode << " sample " << i;
        }
    }

    // The same stored words heard in modes 3 and 4 differ, and mode 1 leaves them as stored.
    const auto stored = piece.audioFolder().getChildFile ("001_mode3.wav");
    for (int mode : { 1, 3, 4 })
    {
        InstrumentTrack track (stored, mode);
        track.prepare (44100.0, blockSize);
        track.resume();
        const auto block = renderOnce (track);
        // The samples are copied out because the block is destroyed at the end of each pass.
        heard[mode].assign (block.buffer.getReadPointer (0), block.buffer.getReadPointer (0) + blockSize);
    }
    EXPECT_NE (heard[3], heard[4]);
    EXPECT_NE (heard[1], heard[3]);
}

TEST (InstrumentTrack, StoredModesAreTheirOwnInverse)
{
    // Applying a mode twice must give back the word, which is why one function can serve both for
    // storing and for reading.
    for (std::uint32_t word : { 0u, 0xFFFFFFFFu, 0x12345678u, 0x80000000u, 0x00010000u, 0xDEADBEEFu })
        for (int mode : { 1, 2, 3, 4 })
            EXPECT_EQ (StoredSampleFormat::apply (mode, StoredSampleFormat::apply (mode, word)), word) << mode << " " << word;

    // A mode that did nothing would pass the round trip too, so mode 2 is shown to change a word.
    // The unknown mode 7 leaves it as it is.
    EXPECT_NE (StoredSampleFormat::apply (2, 0x00010000u), 0x00010000u);
    EXPECT_EQ (StoredSampleFormat::apply (7, 0x00010000u), 0x00010000u);
}

TEST (InstrumentTrack, AMutedInstrumentAdvancesInSilence)
{
    GeneratedPiece piece;
    InstrumentMapper catalogue;
    InstrumentTrack track (piece.addStem ("033_horn.wav", 20 * blockSize, GeneratedPiece::constant (0.5f)));
    auto* horn = catalogue.findInstrument ("033");
    horn->attachTrack (&track);
    catalogue.refreshPresence();
    track.prepare (44100.0, blockSize);
    track.resume();

    renderOnce (track);
    EXPECT_NEAR (track.levelLeft.load(), 0.5f, 1.0e-4f);

    // The mute comes after one audible block, so there is a previous gain of 1 to ramp down from.
    horn->setMute (true);
    const auto first = renderOnce (track);   // ramps down from the previous gain
    EXPECT_GT (first.at (0, 0), 0.4f);
    EXPECT_NEAR (first.at (0, blockSize - 1), 0.0f, 1.0e-2f);
    const auto second = renderOnce (track);
    EXPECT_EQ (second.peak(), 0.0f);
    EXPECT_EQ (track.levelLeft.load(), 0.0f);
    // The transport's resampler reads a few samples ahead of what it has played.
    EXPECT_NEAR ((double) track.getPosition(), 3.0 * blockSize, 4.0);
}

// Muted before it ever played (a session or a bookmark restored at opening), or given a
// fixed gain of 0 (a muted stem of an export): silent from the first block, with no ramp
// down from full level.
TEST (InstrumentTrack, ATrackSilencedBeforeItsFirstBlockNeverSounds)
{
    GeneratedPiece piece;
    InstrumentMapper catalogue;
    InstrumentTrack muted (piece.addStem ("033_horn.wav", 20 * blockSize, GeneratedPiece::constant (0.5f)));
    InstrumentTrack fixed (piece.addStem ("001_flute.wav", 20 * blockSize, GeneratedPiece::constant (0.5f)));
    auto* horn = catalogue.findInstrument ("033");
    horn->attachTrack (&muted);
    catalogue.refreshPresence();
    // The mute is set before prepare and before the first render, so no earlier gain has been
    // heard.
    horn->setMute (true);
    fixed.setFixedGain (0.0f);
    for (auto* track : { &muted, &fixed })
    {
        track->prepare (44100.0, blockSize);
        track->resume();
        EXPECT_EQ (renderOnce (*track).peak(), 0.0f) << track->getFile().getFileName();
    }
    // A half gain from the start is half from the first sample.
    InstrumentTrack half (piece.addStem ("002_flute.wav", 20 * blockSize, GeneratedPiece::constant (0.5f)));
    half.setFixedGain (0.5f);
    half.prepare (44100.0, blockSize);
    half.resume();
    const auto block = renderOnce (half);
    // Half of 0.5 is 0.25, and finding it at both ends of the block rules out a ramp.
    EXPECT_NEAR (block.at (0, 0), 0.25f, 1.0e-4f);
    EXPECT_NEAR (block.at (0, blockSize - 1), 0.25f, 1.0e-4f);
}

TEST (InstrumentTrack, MeterFormula)
{
    GeneratedPiece piece;
    InstrumentTrack track (piece.addStem ("001_a.wav", 4 * blockSize, GeneratedPiece::constant (0.5f)));
    // The reading carries over from call to call, so setPeak gives each part of the test a known
    // start.
    track.setPeak (-1.0f);

    track.levelLeft = 0.5f;
    track.levelRight = 0.5f;
    float meter = 0.0f;
    // Repeated calls let the smoothed value settle while the levels stay fixed.
    for (int i = 0; i < 300; ++i)
        meter = track.computeLevel();
    EXPECT_NEAR (meter, 3.1361f, 1.0e-4f);

    track.setPeak (2.0f);
    // One step from a peak of 2: 20 * log10 (2) is about 6.02, so the new part is 0.3 * 1.0602 =
    // 0.318, the old part is 0.7 * 2 = 1.4, and the reading is about 1.718.
    EXPECT_NEAR (track.computeLevel(), 0.3f * (20.0f * std::log10 (2.0f) + 100.0f) / 100.0f + 0.7f * 2.0f, 1.0e-4f);

    track.levelLeft = 0.0f;
    track.levelRight = 0.0f;
    track.setPeak (-1.0f);
    const float before = track.computeLevel();
    const float after = track.computeLevel();
    EXPECT_LT (after, before);
    for (int i = 0; i < 100; ++i)
        meter = track.computeLevel();
    EXPECT_LT (meter, 1.0e-3f);
}

TEST (InstrumentTrack, FilesAtAnotherRateAreResampledButCountInThePieceRate)
{
    GeneratedPiece piece;
    const auto file = piece.addStem ("001_48k.wav", 48000, GeneratedPiece::constant (0.5f), 2, 16, 48000.0);

    // On a 44.1 kHz device a 48 kHz file still counts its own samples.
    InstrumentTrack resampled (file);
    resampled.prepare (44100.0, blockSize);
    EXPECT_EQ (resampled.getLength(), 48000);
    EXPECT_EQ (resampled.getSampleRate(), 48000);

    resampled.resume();
    // The first block is rendered only to move on, and the values are checked in the second.
    renderOnce (resampled);
    const auto block = renderOnce (resampled);
    EXPECT_NEAR (block.at (0, 100), 0.5f, 1.0e-3f);
    // 1024 samples played at 44.1 kHz correspond to about 1114.6 samples of the 48 kHz file.
    EXPECT_NEAR ((double) resampled.getPosition(), 2.0 * blockSize * 48000.0 / 44100.0, 4.0);

    // In a piece of 44.1 kHz files it counts in theirs, on any device, and a position
    // sought reads back unchanged.
    InstrumentTrack inPiece (file);
    // The file lasts one second, so its 48000 samples count as 44100 in the piece, and the 96 kHz
    // device rate must not enter into it.
    inPiece.setPieceSampleRate (44100.0);
    inPiece.prepare (96000.0, blockSize);
    EXPECT_EQ (inPiece.getLength(), 44100);
    EXPECT_EQ (inPiece.getSampleRate(), 44100);
    for (juce::int64 position : { 1, 22050, 30001 })
    {
        EXPECT_TRUE (inPiece.seekTo (position));
        // Position 30001 falls at about 32654.15 in the file's own samples, so the exact
        // comparison catches a rounding error on the way there and back.
        EXPECT_EQ (inPiece.getPosition(), position);
    }
}
