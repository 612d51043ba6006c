/*
 * Reduces a stem to one peak byte per channel and window, and turns lists of stems into cache
 * bytes and back. computeStem reads the audio; serialise and parse mirror each other field by
 * field, so a change to one needs the same change in the other. parse reads through Cursor, whose
 * failure sticks, so several fields can be read before one check. isFrom then tells whether a
 * parsed stem still matches its file.
 */
#include "audio/WaveOverview.h"

#include "audio/DecodingReader.h"
#include "core/StrictUtf8.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr char magic[4] = { 'Q', 'O', 'V', 'W' };
constexpr std::uint32_t maxNameBytes = 1024;

/** Reads little-endian fields from a byte range, failing for good at the first one that
    does not fit. */
class Cursor
{
public:
    Cursor (const void* bytes, size_t count) : data (static_cast<const std::uint8_t*> (bytes)), size (bytes == nullptr ? 0 : count) {}

    bool take (void* out, size_t count)
    {
        // used never passes size, so the subtraction cannot wrap, whereas used + count could.
        if (! ok || count > size - used)
            return ok = false;
        if (count > 0)
            std::memcpy (out, data + used, count);
        used += count;
        return true;
    }
    bool skip (size_t count)
    {
        if (! ok || count > size - used)
            return ok = false;
        used += count;
        return true;
    }
    // Gives 0 when the bytes run out, because b starts zeroed and a failed take leaves it alone;
    // good() tells this apart from a real 0.
    std::uint32_t u32()
    {
        std::uint8_t b[4] {};
        take (b, 4);
        return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
    }
    juce::int64 i64()
    {
        // The low half comes first in the file. Two declarators are evaluated in order, which the
        // operands of a single expression need not be.
        const std::uint64_t low = u32(), high = u32();
        return (juce::int64) (low | (high << 32));
    }
    size_t remaining() const noexcept { return ok ? size - used : 0; }
    bool good() const noexcept { return ok; }
    const std::uint8_t* here() const noexcept { return data + used; }

private:
    const std::uint8_t* data;
    size_t size, used = 0;
    bool ok = true;
};

void putU32 (juce::MemoryOutputStream& out, std::uint32_t value) { out.writeInt ((int) value); }
void putI64 (juce::MemoryOutputStream& out, juce::int64 value) { out.writeInt64 (value); }
} // namespace

// Compares name, size and date only; the audio is not read again.
bool WaveOverview::Stem::isFrom (const juce::File& file) const
{
    return file.getFileName() == fileName && file.getSize() == fileSize
        && file.getLastModificationTime().toMilliseconds() == fileModified;
}

std::optional<WaveOverview::Stem> WaveOverview::computeStem (const juce::File& file, int storedSampleMode,
                                                             const std::atomic<bool>* stop)
{
    juce::String refusal;
    auto reader = DecodingReader::openChecked (file, storedSampleMode, refusal);
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return std::nullopt;

    Stem stem;
    stem.fileName = file.getFileName();
    stem.fileSize = file.getSize();
    stem.fileModified = file.getLastModificationTime().toMilliseconds();

    // At 44100 Hz a window is 441 frames. The minimum of 1 keeps a very low rate from causing a
    // division by zero below.
    const auto windowFrames = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (reader->sampleRate * windowMs / 1000.0));
    const auto length = reader->lengthInSamples;
    // Rounded up, so a partial last window counts: 44101 frames make 101 windows, the last holding
    // one frame.
    const auto windows = (length + windowFrames - 1) / windowFrames;
    // parse refuses a stem with more windows than this, so none is made.
    if (windows > (juce::int64) maxWindows)
        return std::nullopt;
    stem.peaks.assign ((size_t) windows * 2, 0);

    // 64 windows a read: a few thousand frames, in a buffer made once.
    constexpr int windowsPerRead = 64;
    juce::AudioBuffer<float> buffer (2, (int) (windowFrames * windowsPerRead));
    for (juce::int64 first = 0; first < windows; first += windowsPerRead)
    {
        // Looked at once per read; a stopped run returns nothing rather than half-filled peaks.
        // Relaxed order is enough, as no other data is handed over through the flag.
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
            return std::nullopt;
        const auto start = first * windowFrames;
        const int frames = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), length - start);
        buffer.clear();
        reader->read (&buffer, 0, frames, start, true, true);

        for (juce::int64 w = first; w < juce::jmin (windows, first + windowsPerRead); ++w)
        {
            const int offset = (int) ((w - first) * windowFrames);
            const int count = (int) juce::jmin (windowFrames, (juce::int64) frames - offset);
            for (int channel = 0; channel < 2; ++channel)
            {
                const float peak = count > 0 ? buffer.getMagnitude (channel, offset, count) : 0.0f;
                // A peak of 0.001 gives 0.255 and is stored as 1; peaks above full scale stay at
                // 255.
                stem.peaks[(size_t) (2 * w + channel)] = (std::uint8_t) std::ceil (juce::jlimit (0.0f, 1.0f, peak) * 255.0f);
            }
        }
    }
    return stem;
}

// After 16 bytes of header, a stem with a 4-byte name and 3 windows takes 4 + 4 + 8 + 8 + 4 + 6 =
// 34 bytes. Names must be 1 to 1024 bytes long and without a slash, or parse refuses the whole
// file.
juce::MemoryBlock WaveOverview::serialise (const std::vector<Stem>& stems)
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    putU32 (out, version);
    putU32 (out, (std::uint32_t) windowMs);
    putU32 (out, (std::uint32_t) stems.size());
    for (const auto& stem : stems)
    {
        const auto name = stem.fileName.toUTF8();
        const auto nameBytes = (std::uint32_t) std::strlen (name.getAddress());
        putU32 (out, nameBytes);
        out.write (name.getAddress(), nameBytes);
        putI64 (out, stem.fileSize);
        putI64 (out, stem.fileModified);
        putU32 (out, (std::uint32_t) stem.getNumWindows());
        out.write (stem.peaks.data(), (size_t) stem.getNumWindows() * 2);
    }
    return out.getMemoryBlock();
}

std::optional<std::vector<WaveOverview::Stem>> WaveOverview::parse (const void* data, size_t size)
{
    Cursor in (data, size);
    char head[4] {};
    in.take (head, 4);
    // The conditions read as they test, so their order is the order of the fields in the file.
    if (! in.good() || std::memcmp (head, magic, 4) != 0 || in.u32() != version || in.u32() != (std::uint32_t) windowMs)
        return std::nullopt;

    const auto count = in.u32();
    if (! in.good() || count > (std::uint32_t) maxStems)
        return std::nullopt;

    std::vector<Stem> stems;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Stem stem;
        const auto nameBytes = in.u32();
        // The name is decoded in place from here(), so its length must first be known to lie
        // within the remaining bytes.
        if (! in.good() || nameBytes == 0 || nameBytes > maxNameBytes || nameBytes > in.remaining())
            return std::nullopt;
        if (! StrictUtf8::toString (in.here(), nameBytes, stem.fileName) || stem.fileName.containsChar ('/'))
            return std::nullopt;
        in.skip (nameBytes);

        stem.fileSize = in.i64();
        stem.fileModified = in.i64();
        const auto windows = in.u32();
        // The peaks must be there before room is made for them.
        if (! in.good() || windows > maxWindows || (size_t) windows * 2 > in.remaining() || stem.fileSize < 0)
            return std::nullopt;
        stem.peaks.resize ((size_t) windows * 2);
        in.take (stem.peaks.data(), stem.peaks.size());
        stems.push_back (std::move (stem));
    }
    // A whole file: nothing after the last stem.
    if (! in.good() || in.remaining() != 0)
        return std::nullopt;
    return stems;
}

// Only works out the path; nothing is created on disk.
juce::File WaveOverview::cacheFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // A relative XDG_CACHE_HOME is not a cache folder: the default one is used instead.
    const auto base = xdg.startsWithChar ('/') ? juce::File (xdg)
                                               : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Quintara").getChildFile ("overviews");
}

juce::File WaveOverview::cacheFileFor (const juce::File& pieceFolder)
{
    const auto path = pieceFolder.getFullPathName().toUTF8();
    // The full path is hashed, so pieces with equal folder names in different places get separate
    // cache files, and a moved piece gets a new one. The 32 hex digits kept are 128 of the hash's
    // 256 bits.
    const juce::SHA256 hash (path.getAddress(), std::strlen (path.getAddress()));
    return cacheFolder().getChildFile (hash.toHexString().substring (0, 32) + ".qov");
}
