#include "audio/AudioFileCheck.h"

#include "core/RegularFileStream.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace
{
bool isUncompressed (const juce::File& file)
{
    return file.hasFileExtension ("wav;bwf;aiff;aif");
}

juce::uint32 readWord (juce::InputStream& in, bool bigEndian)
{
    return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
}

/** Walks the tags of an AIFF "cate" chunk as JUCE's reader does, and tells whether it
    would read past their end: it looks at three bytes wherever a tag may start, checking
    only that the first of them is inside. */
bool categoryWalkOverruns (const char* data, size_t size)
{
    static const char* const genres[] = { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                          "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental", "Other Genre" };
    auto isTag = [data] (size_t at) {
        const auto c = [data, at] (int i) { return (unsigned char) data[at + (size_t) i]; };
        return c (0) >= 'A' && c (0) <= 'Z' && c (1) >= 'a' && c (1) <= 'z' && c (2) >= 'a' && c (2) <= 'z';
    };

    size_t at = 0;
    while (at < size)
    {
        if (size - at < 3)
            return true;

        bool genre = false;
        if (isTag (at))
        {
            // The tag runs to its terminating zero, or to the end.
            const auto end = std::find (data + at, data + size, '\0');
            const std::string tag (data + at, end);
            genre = std::any_of (std::begin (genres), std::end (genres), [&tag] (const char* g) { return tag == g; });
        }
        at += genre ? 118 : 50;

        if (at < size && data[at] == 0)
        {
            if (at + 52 < size && isTag (at + 50))
                at += 50;
            else if (at + 120 < size && isTag (at + 118))
                at += 118;
            else if (at + 170 < size && isTag (at + 168))
                at += 168;
        }
    }
    return false;
}
} // namespace

juce::String AudioFileCheck::findUnreadableWavChunk (juce::InputStream& in, bool bigEndian)
{
    // JUCE's reader allocates what these chunks claim before it reads them, and walks a
    // "LIST" up to its claimed end, where the end of the file would keep it reading
    // nothing for ever. A recording cut short loses its samples, not these.
    static const juce::StringArray readWhole { "bext", "smpl", "inst", "INST", "cue ", "LIST", "acid", "axml", "iXML", "Trkn" };
    const auto size = in.getTotalLength();
    for (int chunks = 0; chunks < 10000 && in.getPosition() + 8 <= size; ++chunks)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto chunkLength = (juce::int64) readWord (in, bigEndian);
        const auto bodyStart = in.getPosition();
        const juce::String chunkId (id, 4);

        if (readWhole.contains (chunkId))
        {
            if (chunkLength > size - bodyStart)
                return "has a \"" + chunkId.trimEnd() + "\" chunk that claims " + juce::String (chunkLength)
                       + " bytes, more than the file holds";
        }

        const auto next = bodyStart + chunkLength + (chunkLength & 1);
        if (next > size || ! in.setPosition (next))
            break;
    }
    return {};
}

juce::String AudioFileCheck::findUnreadableStructure (const juce::File& file)
{
    // A pipe or a device in the file's place is not opened (its open could block for ever);
    // no reader can open it either.
    juce::String why;
    const auto stream = RegularFileStream::open (file, RegularFileStream::Links::follow, why);
    if (stream == nullptr)
        return {};
    juce::BufferedInputStream in (*stream, 4096);

    const auto size = in.getTotalLength();
    char magic[4] = {}, form[4] = {};
    if (in.read (magic, 4) != 4)
        return {};
    const auto formLength = (juce::int64) readWord (in, true);
    if (in.read (form, 4) != 4)
        return {};
    const juce::String head (magic, 4), kind (form, 4);
    if ((head == "RIFF" || head == "RIFX" || head == "RF64") && kind == "WAVE")
        return findUnreadableWavChunk (in, head == "RIFX");
    if (head != "FORM" || (kind != "AIFF" && kind != "AIFC"))
        return {};

    // The chunks as JUCE's reader walks them: up to where the FORM chunk says it ends. Each
    // chunk takes at least its 8-byte header, and the walk stops at the end of the file.
    const auto end = juce::jmin (8 + formLength, size);
    while (in.getPosition() + 8 <= end)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto chunkLength = (juce::int64) readWord (in, true);
        const auto bodyStart = in.getPosition();
        const auto chunkEnd = bodyStart + chunkLength;
        const juce::String chunkId (id, 4);

        // JUCE's reader allocates what an instrument chunk claims before it reads it.
        if (chunkId == "INST" && chunkLength > size - bodyStart)
            return "has an \"INST\" chunk that claims " + juce::String (chunkLength) + " bytes, more than the file holds";

        // Its category tags it reads after 4 bytes: as many as the chunk claims beyond them,
        // or, for a chunk shorter than 4 bytes, the rest of the file.
        if (chunkId == "cate")
        {
            const auto available = juce::jmax ((juce::int64) 0, size - bodyStart - 4);
            const auto tagBytes = chunkLength >= 4 ? juce::jmin (chunkLength - 4, available) : available;
            if (tagBytes > maxCategoryBytes)
                return "has a \"cate\" chunk of " + juce::String (tagBytes) + " bytes, too large to be checked";
            juce::MemoryBlock tags ((size_t) tagBytes);
            in.setPosition (bodyStart + 4);
            if (in.read (tags.getData(), (int) tagBytes) != (int) tagBytes
                || categoryWalkOverruns (static_cast<const char*> (tags.getData()), tags.getSize()))
                return "has a \"cate\" chunk whose tags JUCE's reader would read past";
        }

        if (chunkId == "COMT" || chunkId == "MARK")
        {
            const bool comments = chunkId == "COMT";
            const auto limit = juce::jmin (chunkEnd, size);
            auto fits = [&] (juce::int64 bytes) { return in.getPosition() + bytes <= limit; };
            if (! fits (2))
                return "has a " + juce::String (comments ? "comment" : "marker") + " chunk too short for its count";

            // A comment: time stamp, marker, text length (16 bits), text padded to even.
            // A marker: identifier, position, text length (8 bits), text, padded so that
            // the length byte and the text together are even.
            const int count = (juce::uint16) in.readShortBigEndian();
            const int headerBytes = comments ? 8 : 7;
            for (int entry = 0; entry < count; ++entry)
            {
                juce::int64 textBytes = -1;
                if (fits (headerBytes))
                {
                    in.skipNextBytes (6);
                    if (comments)
                    {
                        const int length = (juce::uint16) in.readShortBigEndian();
                        textBytes = length + (length & 1);
                    }
                    else
                    {
                        const int length = (juce::uint8) in.readByte();
                        textBytes = length + ((length & 1) == 0 ? 1 : 0);
                    }
                }
                if (textBytes < 0 || ! fits (textBytes))
                    return "has a " + juce::String (comments ? "comment" : "marker") + " chunk that claims "
                           + juce::String (count) + " entries but holds " + juce::String (entry);
                in.skipNextBytes (textBytes);
            }
        }

        const auto next = chunkEnd + (chunkEnd & 1);
        if (next >= end || ! in.setPosition (next))
            break;
    }
    return {};
}

juce::int64 AudioFileCheck::findSampleDataOffset (const juce::File& file)
{
    juce::String why;
    const auto stream = RegularFileStream::open (file, RegularFileStream::Links::follow, why);
    if (stream == nullptr)
        return -1;
    auto& in = *stream;

    const auto size = in.getTotalLength();
    char magic[4] = {};
    char form[4] = {};
    if (in.read (magic, 4) != 4)
        return -1;
    in.readInt();
    if (in.read (form, 4) != 4)
        return -1;

    const juce::String head (magic, 4), kind (form, 4);
    const bool wav = (head == "RIFF" || head == "RIFX" || head == "RF64") && kind == "WAVE";
    const bool aiff = head == "FORM" && (kind == "AIFF" || kind == "AIFC");
    if (! wav && ! aiff)
        return -1;

    const bool bigEndian = aiff || head == "RIFX";

    // A bounded walk: a hostile file cannot make it loop.
    for (int chunks = 0; chunks < 10000 && in.getPosition() + 8 <= size; ++chunks)
    {
        char id[4] = {};
        if (in.read (id, 4) != 4)
            return -1;
        const auto chunkSize = (juce::int64) readWord (in, bigEndian);
        const auto bodyStart = in.getPosition();
        const juce::String chunkId (id, 4);

        if (wav && chunkId == "data")
            return bodyStart;
        if (aiff && chunkId == "SSND")
        {
            const auto offset = (juce::int64) readWord (in, true);
            return bodyStart + 8 + offset;
        }

        // RF64 keeps the real sizes in "ds64"; a chunk size of 0xFFFFFFFF is only
        // allowed for "data", which was handled above.
        const auto next = bodyStart + chunkSize + (chunkSize & 1);
        if (next <= bodyStart - 8 || ! in.setPosition (next))
            return -1;
    }
    return -1;
}

AudioFileCheck::Result AudioFileCheck::check (const juce::File& file, const juce::AudioFormatReader& reader)
{
    Result result;
    auto refuse = [&] (const juce::String& why) {
        result.accepted = false;
        result.reason = why;
        result.playableLength = 0;
        return result;
    };

    const int channels = (int) reader.numChannels;
    const int bits = (int) reader.bitsPerSample;
    const double rate = reader.sampleRate;
    const auto length = reader.lengthInSamples;

    if (channels < 1 || channels > maxChannels)
        return refuse ("has " + juce::String (channels) + " channels (1 to " + juce::String (maxChannels) + " are supported)");

    const bool floatFormat = reader.usesFloatingPointData;
    const bool bitsOk = floatFormat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (! bitsOk)
        return refuse ("stores " + juce::String (bits) + "-bit " + (floatFormat ? "floating-point" : "integer")
                       + " samples (8, 16, 24 or 32-bit integer and 32 or 64-bit float are supported)");

    if (! std::isfinite (rate) || rate < minSampleRate || rate > maxSampleRate)
        return refuse ("has a sample rate of " + juce::String (rate) + " Hz (8 kHz to 384 kHz are supported)");

    if (length <= 0)
        return refuse ("holds no samples");

    const auto fileSize = file.getSize();

    if (isUncompressed (file))
    {
        const auto frameBytes = (juce::int64) channels * (bits / 8);
        const auto dataOffset = findSampleDataOffset (file);
        if (dataOffset < 0)
            return refuse ("has no sample data chunk");

        const auto framesInFile = juce::jmax ((juce::int64) 0, fileSize - dataOffset) / frameBytes;
        if (framesInFile <= 0)
            return refuse ("holds no samples");

        // A file cut short plays up to where its data ends; one whose header claims far
        // more than it could ever hold is not a recording that was cut, but a lie.
        if (length > 2 * framesInFile + (juce::int64) rate)
            return refuse ("claims " + juce::String (length) + " samples but holds at most " + juce::String (framesInFile));

        result.playableLength = juce::jmin (length, framesInFile);
    }
    else
    {
        if ((double) length > maxCompressedFramesPerByte * (double) juce::jmax ((juce::int64) 1, fileSize))
            return refuse ("claims " + juce::String (length) + " samples, more than its " + juce::String (fileSize)
                           + " bytes can hold");
        result.playableLength = length;
    }

    result.accepted = true;
    return result;
}
