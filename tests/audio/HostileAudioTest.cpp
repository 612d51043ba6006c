/*
 * Each test writes WAV or AIFF bytes, mostly beside a stem of constant level 0.25, and then checks
 * the outcome in one or more ways. The whole path goes through play(), which loads the folder into
 * an engine, renders 120 blocks and returns the track count, the peak and whether each sample was
 * finite; a refused stem shows as one track fewer. Others ask AudioFileCheck, StoredAudioEncoder
 * or DecodingReader directly, so that a refusal is also seen at its source. The instrument tree
 * and the piece store outlive a single test, so they are put back to known values before use.
 */
#include <gtest/gtest.h>

#include "audio/AudioFileCheck.h"
#include "audio/DecodingReader.h"
#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "audio/StoredAudioEncoder.h"
#include "core/StrictUtf8.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "../support/AiffChunks.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"

#include <cmath>
#include <limits>

// Stems and metadata from other people, written byte by byte: the engine refuses what it
// cannot play safely, plays the rest, and never sends anything but finite samples within
// ±1 to the device, nor hangs.
namespace
{
// Most stems here are 200 blocks (102 400 frames) long and play() renders 120 (61 440 frames), so
// a full-length stem is still sounding when the rendering stops.
constexpr int blockSize = 512;

/** A WAV file whose header says whatever the test wants: formatTag 1 is integer PCM, 3 is
    float; dataBytes is what the header claims, sampleBytes what follows it. */
void writeRawWav (const juce::File& file, int formatTag, int channels, int bits, int rate, juce::uint32 dataBytes,
                  const juce::MemoryBlock& sampleBytes)
{
    // The stream's writeInt and writeShort are little-endian, as RIFF requires.
    juce::MemoryOutputStream out;
    // Bits are rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes, 32 bits give 4.
    const int container = (bits + 7) / 8;
    out.write ("RIFF", 4);
    // 36 is "WAVE" (4), the fmt chunk with its header (8 + 16) and the data chunk's header (8).
    // The size follows the bytes really written, so a false dataBytes is the only lie about
    // length.
    out.writeInt ((int) (36 + sampleBytes.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * container);
    out.writeShort ((short) (channels * container));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    // Written as claimed and never compared with sampleBytes: the far-too-long case says
    // 0x7FFFFF00 here while 4000 bytes follow.
    out.writeInt ((int) dataBytes);
    out << sampleBytes;
    file.replaceWithData (out.getData(), out.getDataSize());
}

// Repeats the pattern over the interleaved samples, not over the frames: four values on two
// channels put the first and third on the left, the second and fourth on the right. The pattern
// must not be empty, as its size is the divisor.
juce::MemoryBlock floats (std::initializer_list<float> pattern, int frames, int channels)
{
    juce::MemoryOutputStream out;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.writeFloat (*(pattern.begin() + (size_t) ((f * channels + c) % (int) pattern.size())));
    return out.getMemoryBlock();
}

// Fills every channel with one 16-bit value; 0x2000 is 8192 / 32768 = 0.25 of full scale.
juce::MemoryBlock shorts (int frames, int channels, short value)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort (value);
    return out.getMemoryBlock();
}

struct Rendered
{
    // The number of stems the engine reports as loaded, not the number of files in the folder.
    int tracks = 0;
    // Taken over finite samples only; a NaN or an infinity shows in the flag below instead.
    float peak = 0.0f;
    bool finite = true;
};

/** Loads the folder, plays 120 device blocks and measures what reaches the device. */
Rendered play (const juce::File& audioFolder, const PlaybackEngine::PieceSettings& settings = {})
{
    // The mix tree is shared by the whole process, so levels, mutes or solos from an earlier test
    // are reset before the engine loads anything.
    InstrumentMapper::getInstance();
    resetMixTree();
    PlaybackEngine engine;
    engine.setOfflineRendering (true);
    engine.prepare (blockSize, 44100.0);
    Rendered result;
    result.tracks = engine.loadFolder (audioFolder, settings).numTracks;
    engine.play();

    juce::AudioBuffer<float> block (2, blockSize);
    // 120 blocks also run past the end of the "cut short" stem: its 51 200 frames last 100 blocks,
    // so the change from data to nothing is rendered too.
    for (int b = 0; b < 120; ++b)
    {
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = block.getSample (c, i);
                // Once false it stays false, so a single bad sample anywhere in the run is
                // reported at the end.
                result.finite = result.finite && std::isfinite (s);
                if (std::isfinite (s))
                    result.peak = std::max (result.peak, std::abs (s));
            }
    }
    return result;
}
} // namespace

TEST (HostileAudio, StemsThatCannotBePlayedSafelyAreRefusedAndTheRestPlays)
{
    const float sane = 0.25f;
    const int frames = 200 * blockSize;

    // An accepted stem makes two tracks with the sane one, a refused stem leaves one.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        bool accepted;
        float loudest; // the largest peak the sane stem and this one may give together
    };
    // Each header is wrong in one respect and consistent in the others, so the refusal can be put
    // down to that one. With 2900 channels, for example, the data size of 2900 * 2 * 64 = 371 200
    // bytes is exactly what follows.
    const Case cases[] = {
        { "2900 channels", [&] (const juce::File& f) { writeRawWav (f, 1, 2900, 16, 44100, 2900 * 2 * 64, shorts (64, 2900, 1000)); }, false, sane },
        { "12-bit samples", [&] (const juce::File& f) { writeRawWav (f, 1, 2, 12, 44100, 4 * frames, shorts (frames, 2, 0x4000)); }, false, sane },
        { "a length far beyond the file", [&] (const juce::File& f) { writeRawWav (f, 1, 2, 16, 44100, 0x7FFFFF00u, shorts (1000, 2, 0x2000)); }, false, sane },
        { "a rate of 1 Hz", [&] (const juce::File& f) { writeRawWav (f, 1, 2, 16, 1, 4 * frames, shorts (frames, 2, 0x2000)); }, false, sane },
        { "no samples", [&] (const juce::File& f) { writeRawWav (f, 1, 2, 16, 44100, 0, {}); }, false, sane },
        { "NaN and infinity", [&] (const juce::File& f) {
              // These stems are accepted, yet the limit stays at the sane stem's level: samples
              // that are not finite must add nothing to the mix.
              const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
              // Eight bytes a frame: two channels of four-byte floats. The finite but huge 1e30 in
              // the next case is allowed to reach full scale, not to pass it; the cut stem may add
              // its own 0.25, which makes 0.5.
              writeRawWav (f, 3, 2, 32, 44100, 8 * (juce::uint32) frames, floats ({ nan, inf, -inf, nan }, frames, 2)); }, true, sane },
        { "1e30", [&] (const juce::File& f) { writeRawWav (f, 3, 2, 32, 44100, 8 * (juce::uint32) frames, floats ({ 1.0e30f, -1.0e30f }, frames, 2)); }, true, 1.0f },
        { "cut short", [&] (const juce::File& f) { writeRawWav (f, 1, 2, 16, 44100, 4 * (juce::uint32) frames, shorts (frames / 2, 2, 0x2000)); }, true, sane + 0.25f },
    };

    for (const auto& c : cases)
    {
        GeneratedPiece piece;
        piece.addStem ("001_sane.wav", frames, GeneratedPiece::constant (sane));
        c.write (piece.audioFolder().getChildFile ("033_hostile.wav"));

        const auto heard = play (piece.audioFolder());
        EXPECT_EQ (heard.tracks, c.accepted ? 2 : 1) << c.name;
        EXPECT_TRUE (heard.finite) << c.name;
        // The small margin leaves room for the rounding of 16-bit samples.
        EXPECT_LE (heard.peak, c.loudest + 1.0e-4f) << c.name;
        // The upper limit alone would be met by silence; this lower one proves that the neighbour
        // was loaded and heard.
        EXPECT_GE (heard.peak, sane - 1.0e-4f) << c.name << ": the sane stem must still play";
    }
}

TEST (HostileAudio, AStoredStemCutShortIsSilentWhereItsDataEnds)
{
    // Modes 3 and 4 turn a zero word into a full-scale mask value: the padding JUCE reads
    // past the end of a cut file must never be decoded.
    for (int mode : { 2, 3, 4 })
    {
        // Two folders, so that play() finds the encoded stem alone and not the source it was made
        // from.
        GeneratedPiece plain, stored;
        const int frames = 200 * blockSize;
        const auto original = plain.addStem ("001_a.wav", frames, GeneratedPiece::constant (0.25f));
        const auto file = stored.audioFolder().getChildFile ("001_a.wav");
        // An empty string means success; anything else is the reason for failure, which the
        // assertion prints.
        ASSERT_EQ (StoredAudioEncoder::encode (original, file, mode), "");
        const auto size = file.getSize();
        {
            // JUCE opens an existing file without emptying it, so moving to a third of the size
            // and truncating keeps the start and drops the rest. The inner scope closes the file
            // before the engine reads it.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out.setPosition (size / 3);
            out.truncate();
        }

        // The mode must be the one the file was encoded with. The other two settings are the
        // volume multiplier and the peak, at the values the metadata test below uses as its
        // starting point.
        const auto heard = play (stored.audioFolder(), { mode, 1.0f, -1.0f });
        EXPECT_EQ (heard.tracks, 1) << mode;
        EXPECT_TRUE (heard.finite) << mode;
        // Both sides matter: a peak near 1 would mean that padding was decoded, a peak near 0 that
        // the part before the cut was lost.
        EXPECT_NEAR (heard.peak, 0.25f, 1.0e-3f) << mode;
    }
}

TEST (HostileAudio, MetadataValuesOutOfBoundsKeepTheirDefaults)
{
    // "1e39" is finite as a double but beyond a float's largest value of about 3.4e38, so it turns
    // infinite when narrowed. "-1" is finite but below the multiplier's lower bound of 0, so a
    // test for finiteness alone would not stop it.
    const char* values[] = { "inf", "-inf", "nan", "1e6", "-1", "1e39" };
    for (const char* value : values)
    {
        GeneratedPiece piece;
        piece.addStem ("001_a.wav", 200 * blockSize, GeneratedPiece::constant (0.25f));
        piece.folder().getChildFile ("QuinMeta.qntb").replaceWithText (
            juce::String ("<PIECE_DATA><GLOBAL><VOLUME_MULT value=\"") + value + "\"/><PEAK value=\"" + value
            + "\"/></GLOBAL></PIECE_DATA>");

        // The store keeps its values between pieces, so both are set before each load; otherwise a
        // value from the previous round could be mistaken for this one's.
        auto* store = PieceDataManager::getInstance();
        store->getPieceValues().volumeMult = 1.0f;
        store->getPieceValues().peak = -1.0f;
        store->loadPiece (piece.folder());
        const auto& loaded = store->getPieceValues();
        EXPECT_TRUE (std::isfinite (loaded.volumeMult)) << value;
        // A NaN fails both comparisons, so it cannot slip through the range.
        EXPECT_TRUE (loaded.volumeMult >= 0.0f && loaded.volumeMult <= PieceValues::maxVolumeMult) << value;
        EXPECT_TRUE (std::isfinite (loaded.peak)) << value;

        // The loaded values go on to the engine, which shows that what the store lets through
        // cannot make the output louder than the stem itself.
        const auto heard = play (piece.audioFolder(), { 1, loaded.volumeMult, loaded.peak });
        EXPECT_TRUE (heard.finite) << value;
        EXPECT_LE (heard.peak, 0.25f + 1.0e-4f) << value;
    }
}

TEST (HostileAudio, TheCheckReadsTheDataChunkOfWavAndAiff)
{
    GeneratedPiece piece;
    const auto wav = piece.addStem ("001_a.wav", 1000, GeneratedPiece::constant (0.1f));
    // 1000 frames of two 16-bit channels are 4000 bytes. With the samples last in the file, the
    // distance from the offset to the end must be exactly that.
    EXPECT_EQ (wav.getSize() - AudioFileCheck::findSampleDataOffset (wav), 4000);

    juce::AiffAudioFormat aiff;
    const auto aiffFile = piece.audioFolder().getChildFile ("002_b.aiff");
    {
        // The writer takes over the released stream, and its destruction at the end of this scope
        // completes the header; the file's size means nothing before then.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (aiffFile.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 1000);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 1000);
    }
    const auto offset = AudioFileCheck::findSampleDataOffset (aiffFile);
    // Checked apart from the distance below, since -1 stands for no sample data found.
    EXPECT_GT (offset, 0);
    // An AIFF sound chunk has eight bytes of its own between its header and the samples; the exact
    // 4000 shows that they are skipped.
    EXPECT_EQ (aiffFile.getSize() - offset, 4000);

    const auto junk = piece.audioFolder().getChildFile ("003_c.wav");
    // Sixteen bytes: a RIFF header, then a chunk name with no size after it. The search has to end
    // there and not read on.
    junk.replaceWithText ("RIFF....WAVEjunk");
    EXPECT_EQ (AudioFileCheck::findSampleDataOffset (junk), -1);
}

TEST (HostileAudio, TextChunksThatAreNotUtf8NeverReachTheEnginesReaders)
{
    // A WAV whose bext description and INFO title hold overlong UTF-8: JUCE's reader keeps
    // those bytes in strings, which then overflow when copied by characters.
    const auto file = juce::File::createTempFile (".wav");
    juce::MemoryOutputStream out;
    // 602 bytes are the fixed fields without any coding history. The zero fill ends each text
    // field.
    juce::MemoryBlock bext (602, true); // description[256] originator[32] ... codingHistory
    // F0 80 81 81 spells 0x41, the letter A, in four bytes where one is enough, which makes it
    // overlong. The letters around it are valid.
    std::memcpy (bext.getData(), "x\xf0\x80\x81\x81y", 6);
    // The originator starts right after the 256-byte description. Its valid text is there to show
    // later that good values survive.
    std::memcpy (static_cast<char*> (bext.getData()) + 256, "Quintara", 8);
    // The title is 8 bytes: C0 AF and E0 80 AF, both overlong forms of "/", then "abc". The
    // literal is split because a, b and c are hex digits and would be taken into the last escape.
    const char info[] = "INFOINAM\x08\0\0\0\xc0\xaf\xe0\x80\xaf" "abc";
    const auto samples = shorts (64, 1, 1000);
    out.write ("RIFF", 4);
    // "WAVE", then each chunk with its 8-byte header: 4 + 24 + 610 + 28 + 136 = 802. The sizes are
    // all even, so no pad bytes are needed; sizeof (info) - 1 leaves out the literal's closing
    // zero.
    out.writeInt ((int) (4 + 24 + 8 + (int) bext.getSize() + 8 + (int) sizeof (info) - 1 + 8 + (int) samples.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("bext", 4);
    out.writeInt ((int) bext.getSize());
    out << bext;
    out.write ("LIST", 4);
    out.writeInt ((int) sizeof (info) - 1);
    out.write (info, sizeof (info) - 1);
    out.write ("data", 4);
    out.writeInt ((int) samples.getSize());
    out << samples;
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> raw (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (raw, nullptr);
    // The fixture holds what it should: JUCE read the hostile values.
    bool juceKeptOverlong = false;
    for (const auto& value : raw->metadataValues.getAllValues())
        juceKeptOverlong = juceKeptOverlong || ! StrictUtf8::isValid (value);
    // Without this the checks below could pass merely because JUCE had dropped the bytes itself.
    ASSERT_TRUE (juceKeptOverlong);

    // The reader takes over raw, which is null from here on.
    DecodingReader reader (std::move (raw), 0, 64);
    // Discarding all metadata would also satisfy the loop below, so a valid value has to come
    // through unchanged.
    EXPECT_EQ (reader.metadataValues.getValue (juce::WavAudioFormat::bwavOriginator, {}), "Quintara");
    // Keys are checked as well as values, since both are strings that get copied.
    for (int i = 0; i < reader.metadataValues.size(); ++i)
    {
        EXPECT_TRUE (StrictUtf8::isValid (reader.metadataValues.getAllKeys()[i]));
        EXPECT_TRUE (StrictUtf8::isValid (reader.metadataValues.getAllValues()[i]));
    }
    file.deleteFile();
}

TEST (HostileAudio, AiffCommentMarkerAndInstrumentChunksMustHoldWhatTheyClaim)
{
    using AiffChunks::Chunk;
    const int frames = 200 * blockSize;
    // The texts are 5 and 5 characters in one list, 7 and 4 in the other, so entries with and
    // without a pad byte both occur.
    const juce::StringArray odd { "bar 1", "Tutti" }, even { "da capo", "fine" };
    // A comments chunk that holds its two-byte count and nothing else, whatever the count says.
    const auto counted = [] (int n) { return AiffChunks::comments (n, {}); };
    // A "cate" chunk: 4 bytes, then one tag ("Orc", zero-padded) in tagBytes.
    const auto category = [] (size_t tagBytes) {
        // The zero fill pads the tag: category (50) gives a body of 54 bytes, category (51) one of
        // 55.
        juce::MemoryBlock body (4 + tagBytes, true);
        std::memcpy (static_cast<char*> (body.getData()) + 4, "Orc", 3);
        return body;
    };

    struct Case
    {
        const char* name;
        std::vector<Chunk> chunks;
        bool accepted;
    };
    // Cases that fit stand beside those that do not, so a check that refused every such chunk
    // would fail too. The two cate cases mark the edge: after one 50-byte tag, 51 leaves a single
    // byte where the reader looks at three.
    std::vector<Case> cases {
        { "comments and markers of odd and even lengths",
          { AiffChunks::comments (2, odd), AiffChunks::comments (2, even), AiffChunks::markers (2, odd), AiffChunks::markers (2, even),
            AiffChunks::comments (0, {}), AiffChunks::markers (0, {}) },
          true },
        // A few bytes that claim 65 535 comments, four times over: JUCE's reader would read
        // each of them from whatever follows, the samples included.
        { "65 535 comments in two bytes", { counted (65535), counted (65535), counted (65535), counted (65535) }, false },
        { "65 535 markers in two bytes", { AiffChunks::markers (65535, {}), AiffChunks::markers (65535, {}) }, false },
        { "one comment more than the chunk holds", { AiffChunks::comments (3, odd) }, false },
        { "one marker more than the chunk holds", { AiffChunks::markers (3, even) }, false },
        { "a comment whose text runs into the samples", { [] {
              // Starts from a well-formed comment and changes its length alone. The length lies at
              // byte 8, after the count (2), the time stamp (4) and the marker number (2), high
              // byte first: 0xEA60 is 60 000.
              auto c = AiffChunks::comments (1, { "x" });
              static_cast<unsigned char*> (c.body.getData())[8] = 0xEA; // text length 60 000
              static_cast<unsigned char*> (c.body.getData())[9] = 0x60;
              return c; }() }, false },
        { "a chunk too short for its count", { Chunk { "COMT", juce::MemoryBlock (1, true) } }, false },
        { "an instrument chunk claiming 4 GB", { Chunk { "INST", juce::MemoryBlock (20, true), 0xFFFF0000 } }, false },
        { "an instrument chunk that fits", { Chunk { "INST", juce::MemoryBlock (20, true) } }, true },
        // Category tags sit 50 bytes apart: JUCE's reader looks at three bytes wherever
        // one may start, even when one or two are left.
        { "a category tag and its 50 bytes", { Chunk { "cate", category (50) } }, true },
        { "a category chunk ending one byte into the next tag", { Chunk { "cate", category (51) } }, false },
    };

    for (const auto& c : cases)
    {
        GeneratedPiece piece;
        piece.addStem ("001_sane.wav", frames, GeneratedPiece::constant (0.25f));
        const auto hostile = piece.audioFolder().getChildFile ("033_hostile.aif");
        AiffChunks::write (hostile, frames, c.chunks);

        const auto reason = AudioFileCheck::findUnreadableStructure (hostile);
        // An empty reason means the structure can be read. The check, the engine and the encoder
        // are asked in turn and must agree on every case.
        EXPECT_EQ (reason.isEmpty(), c.accepted) << c.name << ": " << reason;

        const auto heard = play (piece.audioFolder());
        EXPECT_EQ (heard.tracks, c.accepted ? 2 : 1) << c.name;
        EXPECT_GE (heard.peak, 0.25f - 1.0e-4f) << c.name << ": the sane stem must still play";

        // Encoded only after play() has counted the tracks, so this file is not in the folder when
        // the stems are loaded.
        const auto stored = piece.audioFolder().getChildFile ("stored.wav");
        EXPECT_EQ (StoredAudioEncoder::encode (hostile, stored, 3).isEmpty(), c.accepted) << c.name;
        stored.deleteFile();
    }

    // What JUCE's own writer makes with comments and markers is read as it always was.
    GeneratedPiece piece;
    const auto written = piece.audioFolder().getChildFile ("002_written.aiff");
    {
        juce::StringPairArray metadata;
        // Each count must match the numbered entries that follow it. A label belongs to the cue
        // point with the same identifier: label "A" to the one at frame 10, "BB" to the one at 20.
        metadata.set ("NumCueNotes", "2");
        metadata.set ("CueNote0Text", "an odd note");
        metadata.set ("CueNote1Text", "an even note");
        metadata.set ("NumCuePoints", "2");
        metadata.set ("Cue0Identifier", "1");
        metadata.set ("Cue0Offset", "10");
        metadata.set ("Cue1Identifier", "2");
        metadata.set ("Cue1Offset", "20");
        metadata.set ("NumCueLabels", "2");
        metadata.set ("CueLabel0Identifier", "1");
        metadata.set ("CueLabel0Text", "A");
        metadata.set ("CueLabel1Identifier", "2");
        metadata.set ("CueLabel1Text", "BB");
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (written.createOutputStream().release(), 44100.0, 1, 16, metadata, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 1000);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 1000);
    }
    EXPECT_EQ (AudioFileCheck::findUnreadableStructure (written), "");
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatReader> reader (aiff.createReaderFor (written.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // The second entry of each list is read on purpose: it comes out right only if the first was
    // stepped over correctly. The first note has 11 characters and so takes one pad byte.
    EXPECT_EQ (reader->metadataValues.getValue ("CueNote1Text", {}), "an even note");
    EXPECT_EQ (reader->metadataValues.getValue ("CueLabel1Text", {}), "BB");
}

TEST (HostileAudio, WavMetadataChunksMustFitInTheFile)
{
    const int frames = 200 * blockSize;
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock body;
        // A negative value means the body's true size is written. It is 64 bits wide because sizes
        // such as 0xD2D29EA0 do not fit a signed 32-bit int.
        juce::int64 claimedSize = -1;
    };
    auto text = [] (const char* t) { return juce::MemoryBlock (t, std::strlen (t)); };
    // A mono 16-bit WAV: "fmt ", the chunks before the samples, "data", the chunks after.
    auto write = [&] (const juce::File& file, const std::vector<Chunk>& before, const std::vector<Chunk>& after) {
        // Everything after the RIFF size is gathered here first, since that size is known only at
        // the end.
        juce::MemoryOutputStream body;
        auto chunk = [&] (const Chunk& c) {
            body.write (c.id, 4);
            body.writeInt ((int) (c.claimedSize >= 0 ? c.claimedSize : (juce::int64) c.body.getSize()));
            body << c.body;
            // RIFF pads odd chunks to an even length. A chunk with a claimed size gets no pad,
            // which is how the 37-byte smpl chunk comes to end the file on an odd byte.
            if ((c.body.getSize() & 1) != 0 && c.claimedSize < 0)
                body.writeByte (0);
        };
        body.write ("WAVEfmt ", 8);
        body.writeInt (16);
        body.writeShort (1);
        body.writeShort (1);
        body.writeInt (44100);
        body.writeInt (88200);
        body.writeShort (2);
        body.writeShort (16);
        for (const auto& c : before)
            chunk (c);
        chunk ({ "data", shorts (frames, 1, 3000) });
        for (const auto& c : after)
            chunk (c);
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // Counts the bytes actually present, so only the one chunk under test claims more than it
        // has.
        out.writeInt ((int) body.getDataSize());
        out << body.getMemoryBlock();
        file.replaceWithData (out.getData(), out.getDataSize());
    };

    juce::MemoryOutputStream adtl;
    adtl.write ("adtlnote", 8);
    // The note's size is 9: its identifier (4) and "hello" (5). The pad byte written after it is
    // not counted.
    adtl.writeInt (9);
    adtl.writeInt (1);
    adtl.write ("hello", 5);
    adtl.writeByte (0);
    const juce::MemoryBlock labels = adtl.getMemoryBlock();

    struct Case
    {
        const char* name;
        std::vector<Chunk> before, after;
        bool accepted;
    };
    // Every overrunning chunk sits after the samples, with a few bytes of body at most, so its
    // claim passes the end of the file. The fitting cases put chunks on both sides; their cue
    // chunk is four zero bytes, a count of no points.
    const std::vector<Case> cases {
        { "fitting bext, cue and LIST chunks", { { "bext", juce::MemoryBlock (602, true) }, { "cue ", juce::MemoryBlock (4, true) } },
          { { "LIST", labels }, { "LIST", juce::MemoryBlock ("INFOINAM\x05\0\0\0Title\0", 18) } }, true },
        { "an odd smpl chunk that ends the file", {}, { { "smpl", juce::MemoryBlock (37, true), 37 } }, true },
        // A few bytes that claim 3.5 GB of cue points: JUCE's reader would allocate them.
        { "a cue chunk claiming 3.5 GB", {}, { { "cue ", juce::MemoryBlock (8, true), 0xD2D29EA0 } }, false },
        { "a bext chunk claiming 2 GB", {}, { { "bext", juce::MemoryBlock (8, true), 0x7FFFFFF0 } }, false },
        // A LIST of labels running past the end: JUCE's reader would read nothing for ever.
        { "a LIST running past the end", {}, { { "LIST", text ("adtl"), 1000 } }, false },
    };

    for (const auto& c : cases)
    {
        GeneratedPiece piece;
        piece.addStem ("001_sane.wav", frames, GeneratedPiece::constant (0.25f));
        const auto hostile = piece.audioFolder().getChildFile ("033_hostile.wav");
        write (hostile, c.before, c.after);

        // The structure is judged before the engine opens the file. The reason is printed with the
        // case's name if the verdict is not the expected one.
        const auto reason = AudioFileCheck::findUnreadableStructure (hostile);
        EXPECT_EQ (reason.isEmpty(), c.accepted) << c.name << ": " << reason;
        const auto heard = play (piece.audioFolder());
        EXPECT_EQ (heard.tracks, c.accepted ? 2 : 1) << c.name;
        EXPECT_GE (heard.peak, 0.25f - 1.0e-4f) << c.name;
    }
}
