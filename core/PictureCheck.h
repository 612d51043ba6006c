#pragma once

#include <juce_graphics/juce_graphics.h>

/** Opens pictures that come from pieces and users (the composer picture, the drawer's
    pictures). A picture file is outside data: its header may declare any size, and its
    compressed data may be anything.

    check() reads only the header (PNG IHDR, the JPEG frame marker before the first scan)
    and refuses a file over maxFileBytes or more than maxSide pixels either way, before
    anything is allocated for the pixels. decode() then decodes what passed, through
    libpng and libjpeg with their errors caught: JUCE's own PNG and JPEG readers let the
    libraries carry on after an error, so corrupt data crashes them. GIF is recognised
    and refused: JUCE's GIF reader reads outside its buffers even on well-formed files.
    Any thread.
*/
class PictureCheck
{
public:
    static constexpr int maxSide = 4096;                        // pixels, each way
    static constexpr size_t maxFileBytes = 16 * 1024 * 1024;

    enum class Format
    {
        unknown,
        png,
        jpeg,
        gif   // recognised, never decoded
    };

    enum class Verdict
    {
        accepted,
        tooLarge,     // a file or a declared size over the limits
        notAPicture   // no known format, or a header that cannot be read
    };

    struct Result
    {
        Verdict verdict = Verdict::notAPicture;
        Format format = Format::unknown;
        int width = 0, height = 0;   // as the header declares them
        juce::String reason;         // empty when accepted

        bool accepted() const noexcept { return verdict == Verdict::accepted; }
    };

    /** Reads the header of a picture held in memory. */
    static Result check (const void* data, size_t size);

    /** Reads a regular file of at most maxFileBytes and checks it. The bytes that were
        checked are left in data, so that nothing reads the file a second time. */
    static Result checkFile (const juce::File& file, juce::MemoryBlock& data);

    /** Decodes bytes that check() accepted; an invalid image when the data are corrupt. */
    static juce::Image decode (const void* data, size_t size, const Result& checked);

    /** checkFile, then decode; an invalid image when refused or corrupt. */
    static juce::Image load (const juce::File& file, Result* outcome = nullptr);
};
