/*
 * Decides how unknown bytes are encoded and decodes them. The tests run from the surest sign to
 * the weakest: a UTF-16 mark, then strict UTF-8, then Windows-1252, which accepts whatever is
 * left. The two decoders collect code points and share fromCodePoints, so JUCE does the encoding
 * itself instead of taking over the bytes.
 */
#include "core/OutsideText.h"

#include "core/StrictUtf8.h"

#include <cstring>
#include <vector>

namespace
{
juce::String fromCodePoints (std::vector<juce::juce_wchar>& points)
{
    // The constructor reads up to a zero, so the list must end in one; the callers reserve a place
    // for it.
    points.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (points.data()));
}

/** UTF-16 after its byte-order mark; a lone or reversed surrogate becomes U+FFFD, so
    that what comes out is always well-formed. */
juce::String fromUtf16 (const unsigned char* bytes, size_t size, bool bigEndian)
{
    auto unit = [&] (size_t index) -> juce::juce_wchar {
        const auto a = bytes[2 * index], b = bytes[2 * index + 1];
        return bigEndian ? (juce::juce_wchar) ((a << 8) | b) : (juce::juce_wchar) ((b << 8) | a);
    };

    // An odd last byte is dropped: 5 bytes give 2 units.
    const size_t units = size / 2;
    std::vector<juce::juce_wchar> points;
    points.reserve (units + 1);
    for (size_t i = 0; i < units; ++i)
    {
        const auto c = unit (i);
        if (c == 0)
            break;
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < units)
        {
            const auto next = unit (i + 1);
            if (next >= 0xdc00 && next <= 0xdfff)
            {
                // The units d83d and de00 give 0x10000 + 0xf400 + 0x200 = 0x1f600; both are used
                // up, hence the extra step of i.
                points.push_back (0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00));
                ++i;
                continue;
            }
        }
        points.push_back (c >= 0xd800 && c <= 0xdfff ? (juce::juce_wchar) 0xfffd : c);
    }
    return fromCodePoints (points);
}

juce::String fromWindows1252 (const unsigned char* bytes, size_t size)
{
    std::vector<juce::juce_wchar> points;
    points.reserve (size + 1);
    for (size_t i = 0; i < size; ++i)
    {
        // The five bytes that Windows-1252 leaves undefined come back from JUCE as BEL.
        const auto c = juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (bytes[i]);
        points.push_back (c == 0x0007 && bytes[i] != 0x07 ? (juce::juce_wchar) 0xfffd : c);
    }
    return fromCodePoints (points);
}
} // namespace

juce::String OutsideText::fromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    if (size > (size_t) std::numeric_limits<int>::max() - 4)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return fromUtf16 (bytes + 2, size - 2, false);
    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return fromUtf16 (bytes + 2, size - 2, true);

    // This must wait until UTF-16 is ruled out, where plain Latin letters contain zero bytes.
    if (const auto* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - bytes);
    // The mark is not text, and it stays out of the Windows-1252 fallback too.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    juce::String text;
    if (StrictUtf8::toString (bytes, size, text))
        return text;
    return fromWindows1252 (bytes, size);
}
