/*
 * Works in two stages that meet in Result. check() recognises the format by its first bytes and
 * reads the declared size by hand, without calling an image library; decode() then hands the same
 * bytes to libpng or libjpeg and stops if the library finds another size than the one that was
 * checked. That agreement matters because the image is allocated from the checked size and filled
 * by loops that rely on it. checkFile() and load() put OutsideFile in front and pass one block of
 * memory through both stages.
 */
#include "core/PictureCheck.h"

#include "core/OutsideFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace
{
using Result = PictureCheck::Result;
using Verdict = PictureCheck::Verdict;
using Format = PictureCheck::Format;
using Bytes = const juce::uint8*;

int bigEndian16 (Bytes p) noexcept { return (p[0] << 8) | p[1]; }
juce::uint32 bigEndian32 (Bytes p) noexcept { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }

Result refused (Format format, const char* reason)
{
    Result result;
    result.format = format;
    result.reason = reason;
    return result;
}

Result measured (Format format, juce::uint32 width, juce::uint32 height)
{
    Result result;
    result.format = format;
    // Clamped because the header's numbers are unsigned: 0xffffffff becomes 2147483647 here, where
    // a plain cast would give -1. The limits below are tested on the unclamped values.
    result.width = (int) juce::jmin (width, (juce::uint32) std::numeric_limits<int>::max());
    result.height = (int) juce::jmin (height, (juce::uint32) std::numeric_limits<int>::max());

    if (width == 0 || height == 0)
        return refused (format, "no pixels");

    if (width > (juce::uint32) PictureCheck::maxSide || height > (juce::uint32) PictureCheck::maxSide)
    {
        result.verdict = Verdict::tooLarge;
        result.reason = "more than " + juce::String (PictureCheck::maxSide) + " pixels each way";
        return result;
    }

    result.verdict = Verdict::accepted;
    return result;
}

// libpng insists on IHDR as the first chunk, so its size is the picture's size.
Result checkPng (Bytes data, size_t size)
{
    // The 8 signature bytes are followed by the chunk's length at 8, its type at 12, the width at
    // 16 and the height at 20, so 24 bytes cover what is read here.
    if (size < 24 || bigEndian32 (data + 8) != 13 || std::memcmp (data + 12, "IHDR", 4) != 0)
        return refused (Format::png, "a PNG without its header chunk");
    return measured (Format::png, bigEndian32 (data + 16), bigEndian32 (data + 20));
}

// c4, c8 and cc lie in the range of the frame markers but do not start a frame: they are Huffman
// tables, a reserved code and arithmetic-coding conditions.
bool isFrameMarker (int marker) noexcept
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the markers up to the first scan, as libjpeg reads them before it allocates the
// image; anything libjpeg would only warn about or skip is refused here.
Result checkJpeg (Bytes data, size_t size)
{
    // Starts behind the ff d8 that check() has matched.
    size_t pos = 2;
    bool haveFrame = false;
    juce::uint32 width = 0, height = 0;
    int components = 0;

    for (;;)
    {
        if (pos >= size || data[pos] != 0xff)
            return refused (Format::jpeg, "a JPEG whose markers are broken");
        while (pos < size && data[pos] == 0xff)
            ++pos;
        if (pos >= size)
            return refused (Format::jpeg, "a JPEG without a scan");

        const int marker = data[pos++];
        // These markers stand alone, with no length after them.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0x00 || marker == 0xd8 || marker == 0xd9)
            return refused (Format::jpeg, "a JPEG whose markers are broken");

        if (pos + 2 > size)
            return refused (Format::jpeg, "a truncated JPEG");
        const auto length = (size_t) bigEndian16 (data + pos);
        // The length counts its own two bytes but not the marker. With pos at 4 and a length of
        // 16, the segment ends at 20, where the next ff is expected.
        if (length < 2 || pos + length > size)
            return refused (Format::jpeg, "a truncated JPEG");

        if (isFrameMarker (marker))
        {
            // A second frame header could replace the size already noted, so it is refused. The
            // fields read below end at offset 7, hence at least 8 bytes.
            if (haveFrame || length < 8)
                return refused (Format::jpeg, "a JPEG with a broken frame header");
            haveFrame = true;
            height = (juce::uint32) bigEndian16 (data + pos + 3);
            width = (juce::uint32) bigEndian16 (data + pos + 5);
            components = data[pos + 7];
        }
        else if (marker == 0xda)
        {
            if (! haveFrame)
                return refused (Format::jpeg, "a JPEG scan before its frame header");
            break;
        }
        pos += length;
    }

    auto result = measured (Format::jpeg, width, height);
    // Asked only of an accepted size, so that a picture over the limit keeps its tooLarge verdict.
    // Four components, as in CMYK, are refused.
    if (result.accepted() && components != 1 && components != 3)
        return refused (Format::jpeg, "a JPEG that is neither grey nor colour");
    return result;
}

//==============================================================================
juce::Image decodePng (Bytes data, size_t size, const Result& checked)
{
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    // The simplified reader catches libpng's errors itself and frees on failure.
    if (! png_image_begin_read_from_memory (&png, data, size))
        return {};

    if ((int) png.width != checked.width || (int) png.height != checked.height)
    {
        png_image_free (&png);
        return {};
    }

    // Must be read before the next line, which replaces the format found in the file with the one
    // wanted.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    juce::HeapBlock<png_byte> pixels (PNG_IMAGE_SIZE (png));
    if (! png_image_finish_read (&png, nullptr, pixels, 0, nullptr))
        return {};

    juce::Image picture (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, checked.width, checked.height, false);
    const juce::Image::BitmapData bits (picture, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < checked.height; ++y)
    {
        const auto* source = pixels + (size_t) y * (size_t) checked.width * 4;
        for (int x = 0; x < checked.width; ++x, source += 4)
        {
            auto* pixel = bits.getPixelPointer (x, y);
            if (hasAlpha)
            {
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (source[3], source[0], source[1], source[2]);
                // JUCE keeps ARGB pixels multiplied by their alpha, while libpng delivers them
                // straight: red 200 at alpha 128 is stored as about 100.
                reinterpret_cast<juce::PixelARGB*> (pixel)->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0xff, source[0], source[1], source[2]);
            }
        }
    }
    return picture;
}

// libjpeg's errors must not return to it: error_exit jumps back to the setjmp of the
// stage that called the library. The stages hold only plain data, so the jump skips
// no destructor.
struct JpegErrors
{
    // Must stay the first member: jpegFailed casts libjpeg's pointer to the manager back to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf stage;
};

void jpegFailed (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->stage, 1); }
void jpegQuietMessage (j_common_ptr, int) {}
void jpegQuietOutput (j_common_ptr) {}

bool readJpegHeader (jpeg_decompress_struct& info, JpegErrors& errors, Bytes data, size_t size)
{
    // Each stage sets its own jump target, because a jump into a function that has returned is
    // undefined.
    if (setjmp (errors.stage) != 0)
        return false;

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, (unsigned long) size);
    jpeg_read_header (&info, TRUE);
    // jpeg_read_header sets the default output, so the wish for RGB comes after it; the call below
    // then works out the output size and component count that decodeJpeg compares.
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);
    return true;
}

bool readJpegPixels (jpeg_decompress_struct& info, JpegErrors& errors, juce::uint8* firstLine, int lineStride, int pixelStride)
{
    if (setjmp (errors.stage) != 0)
        return false;

    jpeg_start_decompress (&info);
    // The row belongs to libjpeg's image pool and is released with it, so a jump out of this
    // function leaks nothing.
    auto rows = (*info.mem->alloc_sarray) ((j_common_ptr) &info, JPOOL_IMAGE, info.output_width * 3, 1);

    while (info.output_scanline < info.output_height)
    {
        auto* line = firstLine + (size_t) info.output_scanline * (size_t) lineStride;
        if (jpeg_read_scanlines (&info, rows, 1) != 1)
            return false;

        const auto* source = rows[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, source += 3, line += pixelStride)
            reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0xff, source[0], source[1], source[2]);
    }

    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (Bytes data, size_t size, const Result& checked)
{
    jpeg_decompress_struct info;
    // If creation fails early, jpeg_destroy_decompress finds a null memory manager and does
    // nothing.
    std::memset (&info, 0, sizeof (info));
    JpegErrors errors;
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegQuietMessage;
    errors.manager.output_message = jpegQuietOutput;

    juce::Image result;

    if (readJpegHeader (info, errors, data, size) && (int) info.output_width == checked.width
        && (int) info.output_height == checked.height && info.output_components == 3)
    {
        juce::Image picture (juce::Image::RGB, checked.width, checked.height, false);
        bool complete = false;
        {
            const juce::Image::BitmapData bits (picture, juce::Image::BitmapData::writeOnly);
            complete = readJpegPixels (info, errors, bits.data, bits.lineStride, bits.pixelStride);
        }
        if (complete)
            result = picture;
    }

    // Reached after success and failure alike, since a jump ends inside the stage, which returns
    // normally.
    jpeg_destroy_decompress (&info);
    return result;
}
} // namespace

//==============================================================================
PictureCheck::Result PictureCheck::check (const void* data, size_t size)
{
    const auto* bytes = static_cast<Bytes> (data);

    if (size > maxFileBytes)
    {
        Result result;
        result.verdict = Verdict::tooLarge;
        result.reason = OutsideFile::describe (OutsideFile::Problem::tooLarge, maxFileBytes);
        return result;
    }

    static constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    // The size is tested before the bytes are touched, here and below, so empty or very short data
    // ends as unknown.
    if (size >= 8 && std::memcmp (bytes, pngSignature, 8) == 0)
        return checkPng (bytes, size);

    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return checkJpeg (bytes, size);

    // JUCE's GIF reader indexes outside its buffers even on a well-formed picture, and
    // no other GIF decoder is at hand: GIF pictures are not read.
    if (size >= 6 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0))
        return refused (Format::gif, "GIF pictures are not read");

    return refused (Format::unknown, "neither a PNG nor a JPEG picture");
}

PictureCheck::Result PictureCheck::checkFile (const juce::File& file, juce::MemoryBlock& data)
{
    const auto problem = OutsideFile::read (file, maxFileBytes, data);
    if (problem == OutsideFile::Problem::none)
        return check (data.getData(), data.getSize());

    Result result;
    result.verdict = problem == OutsideFile::Problem::tooLarge ? Verdict::tooLarge : Verdict::notAPicture;
    result.reason = OutsideFile::describe (problem, maxFileBytes);
    return result;
}

// checked must come from check() on these same bytes: its format picks the decoder and its size is
// held against what the library reports.
juce::Image PictureCheck::decode (const void* data, size_t size, const Result& checked)
{
    if (! checked.accepted())
        return {};

    const auto* bytes = static_cast<Bytes> (data);
    switch (checked.format)
    {
        case Format::png: return decodePng (bytes, size, checked);
        case Format::jpeg: return decodeJpeg (bytes, size, checked);
        case Format::gif:
        case Format::unknown:
            break;
    }
    return {};
}

juce::Image PictureCheck::load (const juce::File& file, Result* outcome)
{
    juce::MemoryBlock data;
    const auto checked = checkFile (file, data);
    // The outcome tells about the header check alone: an accepted one with an invalid image means
    // that decoding failed.
    if (outcome != nullptr)
        *outcome = checked;
    return decode (data.getData(), data.getSize(), checked);
}
