/*
 * Feeds PictureCheck small pictures built in memory and compares what it reports with a table.
 * JUCE's encoders make genuine PNG and JPEG bytes, and the helpers then rewrite, cut or extend
 * them. Each block goes through check, and the result of that call is handed to decode, so a
 * picture is judged by its header before pixels are made. The other tests compare decoded colours
 * with the source image and take load through a real file and a folder.
 */
#include <gtest/gtest.h>

#include "core/PictureCheck.h"

#include "../support/HostilePng.h"

#include <unistd.h>

namespace
{
using Bytes = HostilePng::Bytes;

// Draws a transparent image whose left half is red and returns its encoded bytes. For width 6 the
// red covers x = 0 to 2. The format is an rvalue reference so that a temporary can be passed in
// the call.
Bytes encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear ({ 0, 0, width / 2, height }, juce::Colours::red);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    // The stream owns this memory and frees it on return, so the bytes are copied into the result.
    const auto* bytes = static_cast<const juce::uint8*> (out.getData());
    return Bytes (bytes, bytes + out.getDataSize());
}

// The frame header's size fields of a JPEG, rewritten.
Bytes withJpegFrame (Bytes jpeg, int width, int height, int components = -1)
{
    // Starts after the two-byte start-of-image marker. The bound keeps index i + 9, the furthest
    // one written below, inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    {
        // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow,
        // which puts the height at offset 5, the width at 7 and the component count at 9.
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0)
        {
            // JPEG stores sizes with the high byte first: a width of 5000 (0x1388) becomes 0x13,
            // 0x88.
            jpeg[i + 5] = (juce::uint8) (height >> 8);
            jpeg[i + 6] = (juce::uint8) height;
            jpeg[i + 7] = (juce::uint8) (width >> 8);
            jpeg[i + 8] = (juce::uint8) width;
            // The default of -1 leaves the component count as the encoder wrote it.
            if (components >= 0)
                jpeg[i + 9] = (juce::uint8) components;
            break;
        }
    }
    return jpeg;
}

// A hand-written GIF with a two-colour palette. Its logical screen stays 1 x 1; the arguments go
// into the image descriptor after 0x2c, low byte first, so 65535 becomes 0xff, 0xff and the frame
// claims far more than the screen.
Bytes gif (int width, int height)
{
    return { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
             0x21, 0xf9, 4, 1, 0, 0, 0, 0,
             0x2c, 0, 0, 0, 0, (juce::uint8) width, (juce::uint8) (width >> 8), (juce::uint8) height, (juce::uint8) (height >> 8), 0,
             2, 2, 0x44, 1, 0, 0x3b };
}

// Works on its own copy, so the caller's picture stays whole for the other cases.
Bytes cut (Bytes bytes, size_t size)
{
    bytes.resize (size);
    return bytes;
}
} // namespace

TEST (PictureCheck, HeadersAreReadBeforeAnythingIsDecoded)
{
    using Verdict = PictureCheck::Verdict;
    using Format = PictureCheck::Format;

    // Width and height differ, so a reader that swapped them would fail the size comparisons.
    const auto png = encoded (juce::PNGImageFormat(), 6, 4);
    const auto jpeg = encoded (juce::JPEGImageFormat(), 6, 4);
    auto twoFrames = jpeg;
    // Puts a complete second frame header right after the start marker. Its length field of 11
    // covers itself (2), precision (1), height (2), width (2), component count (1) and one
    // component (3). Both headers say 6 x 4, so the repetition is what has to be refused, not a
    // conflict in size.
    twoFrames.insert (twoFrames.begin() + 2, { 0xff, 0xc0, 0, 11, 8, 0, 4, 0, 6, 1, 1, 0x11, 0 });
    auto headerNotFirst = png;
    // Goes in after the 8-byte signature: an empty tEXt chunk with length 0, its type and four
    // checksum bytes. PNG requires IHDR to be the first chunk.
    headerNotFirst.insert (headerNotFirst.begin() + 8, { 0, 0, 0, 0, 't', 'E', 'X', 't', 0, 0, 0, 0 });

    struct Case
    {
        const char* name;
        Bytes bytes;
        Verdict verdict;
        Format format;
        int width, height;
        // Kept apart from the verdict, because a header can be accepted while the data behind it
        // cannot be decoded.
        bool decodes;
    };

    // The rows sit on both sides of each boundary: a side of 4096 is accepted and 4097 is refused.
    // A height of 4294967295 does not fit an int, so 2147483647 is expected instead of a negative
    // number. Cutting a PNG to 20 bytes leaves the signature (8), chunk length and type (8) and
    // the width (4), but no height.
    const Case cases[] = {
        { "png", png, Verdict::accepted, Format::png, 6, 4, true },
        { "jpeg", jpeg, Verdict::accepted, Format::jpeg, 6, 4, true },
        { "gif, which is not read", gif (1, 1), Verdict::notAPicture, Format::gif, 0, 0, false },
        { "png at the limit, junk data", HostilePng::declaring (4096, 4096, { 1, 2, 3 }), Verdict::accepted, Format::png, 4096, 4096, false },
        { "png of 100000 x 100000", HostilePng::declaring (100000, 100000, { 1, 2, 3 }), Verdict::tooLarge, Format::png, 100000, 100000, false },
        { "png one pixel too wide", HostilePng::declaring (4097, 1, { 1, 2, 3 }), Verdict::tooLarge, Format::png, 4097, 1, false },
        { "png of 2^32 - 1 rows", HostilePng::declaring (1, 0xffffffff, {}), Verdict::tooLarge, Format::png, 1, std::numeric_limits<int>::max(), false },
        { "png without pixels", HostilePng::declaring (0, 10, {}), Verdict::notAPicture, Format::png, 0, 10, false },
        { "png whose data are not deflate", HostilePng::declaring (8, 8, { 'j', 'u', 'n', 'k', 0, 1, 2 }), Verdict::accepted, Format::png, 8, 8, false },
        { "png cut in its data", cut (png, png.size() - 20), Verdict::accepted, Format::png, 6, 4, false },
        { "png cut in its header", cut (png, 20), Verdict::notAPicture, Format::png, 0, 0, false },
        { "png with another chunk first", headerNotFirst, Verdict::notAPicture, Format::png, 0, 0, false },
        { "jpeg of 5000 x 3", withJpegFrame (jpeg, 5000, 3), Verdict::tooLarge, Format::jpeg, 5000, 3, false },
        { "jpeg of 65535 x 65535", withJpegFrame (jpeg, 65535, 65535), Verdict::tooLarge, Format::jpeg, 65535, 65535, false },
        { "jpeg with four components", withJpegFrame (jpeg, 6, 4, 4), Verdict::notAPicture, Format::jpeg, 0, 0, false },
        { "jpeg with two frame headers", twoFrames, Verdict::notAPicture, Format::jpeg, 0, 0, false },
        { "jpeg cut before its scan", cut (jpeg, 30), Verdict::notAPicture, Format::jpeg, 0, 0, false },
        { "gif of 65535 x 65535", gif (65535, 65535), Verdict::notAPicture, Format::gif, 0, 0, false },
        { "text", Bytes { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g' }, Verdict::notAPicture, Format::unknown, 0, 0, false },
        { "nothing", Bytes {}, Verdict::notAPicture, Format::unknown, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto result = PictureCheck::check (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (result.verdict, c.verdict) << c.name << ": " << result.reason;
        EXPECT_EQ (result.format, c.format) << c.name;
        // A reason is present exactly when the picture is refused.
        EXPECT_EQ (result.reason.isEmpty(), c.verdict == Verdict::accepted) << c.name;
        // For notAPicture the table's sizes are placeholders and are not compared.
        if (c.verdict != Verdict::notAPicture)
        {
            EXPECT_EQ (result.width, c.width) << c.name;
            EXPECT_EQ (result.height, c.height) << c.name;
        }

        // Decode is called for refused pictures too: given such a result, it must return an
        // invalid image.
        const auto picture = PictureCheck::decode (c.bytes.data(), c.bytes.size(), result);
        EXPECT_EQ (picture.isValid(), c.decodes) << c.name;
        if (c.decodes)
        {
            EXPECT_EQ (picture.getWidth(), c.width) << c.name;
            EXPECT_EQ (picture.getHeight(), c.height) << c.name;
        }
    }
}

TEST (PictureCheck, DecodedPixelsMatchTheOriginal)
{
    // Encodes into memory, then checks and decodes the same bytes, so the comparison below covers
    // the whole path.
    const auto roundTrip = [] (juce::ImageFileFormat&& format, const juce::Image& original) {
        juce::MemoryOutputStream out;
        format.writeImageToStream (original, out);
        return PictureCheck::decode (out.getData(), out.getDataSize(), PictureCheck::check (out.getData(), out.getDataSize()));
    };

    // PNG: exact colours; alpha exact, its premultiplied colour within rounding.
    juce::Image original (juce::Image::ARGB, 4, 2, true);
    original.setPixelAt (0, 0, juce::Colour (0xffff0000));
    original.setPixelAt (1, 0, juce::Colour (0xff00ff00));
    original.setPixelAt (3, 0, juce::Colour (0xff123456));
    // Half transparent, with alpha 0x80. The pixels not set here stay fully transparent because
    // the image was created cleared.
    original.setPixelAt (2, 1, juce::Colour (0x800000ff));

    const auto png = roundTrip (juce::PNGImageFormat(), original);
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getFormat(), juce::Image::ARGB);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const auto expected = original.getPixelAt (x, y), actual = png.getPixelAt (x, y);
            EXPECT_EQ (actual.getAlpha(), expected.getAlpha()) << x << "," << y;
            // A fully transparent pixel keeps no colour once it is premultiplied, so there is
            // nothing to compare.
            if (expected.getAlpha() == 0)
                continue;
            EXPECT_NEAR (actual.getRed(), expected.getRed(), 3) << x << "," << y;
            EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3) << x << "," << y;
            EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3) << x << "," << y;
        }
    }

    // JPEG: lossy, so colours far from the edge between two areas.
    juce::Image halves (juce::Image::RGB, 16, 16, true);
    halves.clear ({ 0, 0, 8, 16 }, juce::Colour (0xffd02010));
    halves.clear ({ 8, 0, 8, 16 }, juce::Colour (0xff1040c0));
    const auto jpeg = roundTrip (juce::JPEGImageFormat(), halves);
    ASSERT_TRUE (jpeg.isValid());
    // The colours meet between x = 7 and x = 8. Columns 1 and 14 lie well away from that edge,
    // where JPEG compression blends the two areas.
    for (const int x : { 1, 14 })
    {
        const auto expected = halves.getPixelAt (x, 8), actual = jpeg.getPixelAt (x, 8);
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 12) << x;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 12) << x;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 12) << x;
    }
}

TEST (PictureCheck, FilesOverTheLimitAreNotRead)
{
    const juce::File file = juce::File::createTempFile (".png");
    const auto png = HostilePng::declaring (8, 8, {});
    file.replaceWithData (png.data(), png.size());
    // Here truncate lengthens the file to one byte over the limit without writing that many bytes.
    // The header still declares 8 x 8, so the file's size is what must lead to tooLarge.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) PictureCheck::maxFileBytes + 1), 0);

    PictureCheck::Result outcome;
    EXPECT_FALSE (PictureCheck::load (file, &outcome).isValid());
    EXPECT_EQ (outcome.verdict, PictureCheck::Verdict::tooLarge);

    // The outcome still holds tooLarge from the call above, so load has to overwrite it when it is
    // given a folder.
    PictureCheck::load (file.getParentDirectory(), &outcome);
    EXPECT_EQ (outcome.verdict, PictureCheck::Verdict::notAPicture);
    file.deleteFile();
}
