#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

/** AIFF files written byte by byte, with whatever extra chunks a test needs between the
    sound's description and its samples: mono, 16-bit, 44.1 kHz, a quiet sine. */
namespace AiffChunks
{
struct Chunk
{
    juce::String id;
    juce::MemoryBlock body;
    /** What the chunk's header claims; -1 for the body's real size. */
    juce::int64 claimedSize = -1;
};

/** A comment chunk ("COMT"): the count it claims, then one entry per text. */
inline Chunk comments (int count, const juce::StringArray& texts)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) count);
    for (const auto& text : texts)
    {
        out.writeIntBigEndian (0);
        out.writeShortBigEndian (0);
        const auto bytes = (int) text.getNumBytesAsUTF8();
        out.writeShortBigEndian ((short) bytes);
        out.write (text.toRawUTF8(), (size_t) bytes);
        if ((bytes & 1) != 0)
            out.writeByte (0);
    }
    return { "COMT", out.getMemoryBlock() };
}

/** A marker chunk ("MARK"): the count it claims, then one entry per label. */
inline Chunk markers (int count, const juce::StringArray& labels)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) count);
    for (int i = 0; i < labels.size(); ++i)
    {
        out.writeShortBigEndian ((short) (i + 1));
        out.writeIntBigEndian (100 * i);
        const auto bytes = (int) labels[i].getNumBytesAsUTF8();
        out.writeByte ((char) bytes);
        out.write (labels[i].toRawUTF8(), (size_t) bytes);
        if ((bytes & 1) == 0)
            out.writeByte (0);
    }
    return { "MARK", out.getMemoryBlock() };
}

inline void write (const juce::File& file, int frames, const std::vector<Chunk>& extra)
{
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    body.write ("COMM", 4);
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (1);
    body.writeIntBigEndian (frames);
    body.writeShortBigEndian (16);
    const unsigned char rate44100[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, 10);
    for (const auto& chunk : extra)
    {
        body.write (chunk.id.toRawUTF8(), 4);
        body.writeIntBigEndian ((int) (chunk.claimedSize >= 0 ? chunk.claimedSize : (juce::int64) chunk.body.getSize()));
        body << chunk.body;
        if ((chunk.body.getSize() & 1) != 0)
            body.writeByte (0);
    }
    body.write ("SSND", 4);
    body.writeIntBigEndian (8 + 2 * frames);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    for (int i = 0; i < frames; ++i)
        body.writeShortBigEndian ((short) (3000.0 * std::sin (0.05 * i)));

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out << body.getMemoryBlock();
    file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace AiffChunks
