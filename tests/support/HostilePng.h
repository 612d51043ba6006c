#pragma once

#include <juce_core/juce_core.h>

#include <vector>
#include <zlib.h>

/** PNG files as a hostile package could carry them: a real signature and header chunk
    (with its CRC) declaring any size, followed by data that may be anything. */
namespace HostilePng
{
using Bytes = std::vector<juce::uint8>;

inline void putBigEndian32 (Bytes& out, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((juce::uint8) (value >> shift));
}

inline void addChunk (Bytes& png, const char* type, const Bytes& data)
{
    putBigEndian32 (png, (juce::uint32) data.size());
    Bytes typed (type, type + 4);
    typed.insert (typed.end(), data.begin(), data.end());
    png.insert (png.end(), typed.begin(), typed.end());
    putBigEndian32 (png, (juce::uint32) crc32 (0, typed.data(), (uInt) typed.size()));
}

/** An 8-bit RGB PNG of the declared size whose image data are the given bytes. */
inline Bytes declaring (juce::uint32 width, juce::uint32 height, const Bytes& imageData = { 1, 2, 3 })
{
    Bytes png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    Bytes header;
    putBigEndian32 (header, width);
    putBigEndian32 (header, height);
    header.insert (header.end(), { 8, 2, 0, 0, 0 });
    addChunk (png, "IHDR", header);
    addChunk (png, "IDAT", imageData);
    addChunk (png, "IEND", {});
    return png;
}

inline void write (const juce::File& file, const Bytes& bytes) { file.replaceWithData (bytes.data(), bytes.size()); }
} // namespace HostilePng
