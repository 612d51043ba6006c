#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <optional>
#include <vector>

/** The outline of a piece's stems for the position bar: for each stem, the peak of every
    10 ms of its audio on each channel, as 0 to 255 of full scale (rounded up, so a sound
    never shows as silence).

    Stems are read as the player reads them (DecodingReader::openChecked). The outlines
    are kept in the user's cache folder, one file per piece, each stem with the size and
    date of the file it was made from: a stem whose file changed is made again. The cache
    file is outside data like any other: parse() checks every count against the bytes
    there are before it allocates, and a file it refuses is made again, never trusted.

    Cache file, little-endian: "QOVW", version (u32, 1), window in ms (u32, 10), stem count
    (u32); then per stem: name length (u32) and name (UTF-8), file size (i64), file date
    (i64, ms since 1970), window count (u32), and the windows' peaks as left, right bytes
    (a mono stem repeats its channel). Any thread; no shared state. */
class WaveOverview
{
public:
    struct Stem
    {
        juce::String fileName;
        juce::int64 fileSize = 0;
        juce::int64 fileModified = 0;
        /** Two bytes per window: left, right. */
        std::vector<std::uint8_t> peaks;

        int getNumWindows() const noexcept { return (int) (peaks.size() / 2); }
        /** True when the stem was made from the file as it is now. */
        bool isFrom (const juce::File& file) const;
    };

    static constexpr int windowMs = 10;
    static constexpr std::uint32_t version = 1;
    static constexpr int maxStems = 1024;
    /** 24 hours of 10 ms windows. */
    static constexpr std::uint32_t maxWindows = 8640000;

    /** The outline of one stem; nothing when the file is refused or stop becomes true. */
    static std::optional<Stem> computeStem (const juce::File& file, int storedSampleMode,
                                            const std::atomic<bool>* stop = nullptr);

    static juce::MemoryBlock serialise (const std::vector<Stem>& stems);
    /** The stems of a cache file's bytes, or nothing when they are not a whole, well-formed
        cache file. */
    static std::optional<std::vector<Stem>> parse (const void* data, size_t size);

    /** Where a piece's outline is kept: $XDG_CACHE_HOME/Quintara/overviews (or
        ~/.cache/...), named after a hash of the piece folder's path. */
    static juce::File cacheFileFor (const juce::File& pieceFolder);
    static juce::File cacheFolder();
};
