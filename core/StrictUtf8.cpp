/*
 * Checks outside bytes for well-formed UTF-8 in one forward pass, one sequence at a time, without
 * allocating. The C-string and juce::String forms both end in the byte form, and toString makes a
 * string only from bytes that form has accepted.
 */
#include "core/StrictUtf8.h"

#include <cstring>

bool StrictUtf8::isValid (const void* data, size_t size) noexcept
{
    if (data == nullptr)
        return size == 0;

    const auto* bytes = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte gives the length; the range of the second byte rules out overlong
        // forms, surrogates and code points above U+10FFFF (RFC 3629, table 3-7 of Unicode).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead == 0xe0)
            length = 3, low = 0xa0;
        else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
            length = 3;
        else if (lead == 0xed)
            length = 3, high = 0x9f;
        else if (lead == 0xf0)
            length = 4, low = 0x90;
        else if (lead >= 0xf1 && lead <= 0xf3)
            length = 4;
        else if (lead == 0xf4)
            length = 4, high = 0x8f;
        else
            return false;

        // i is below size here, so the subtraction cannot wrap. A sequence cut off by the end,
        // such as E2 82 with size 2, needs 3 bytes and is refused before the missing one is read.
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += length;
    }
    return true;
}

bool StrictUtf8::isValid (const char* text) noexcept
{
    return text != nullptr && isValid (text, std::strlen (text));
}

bool StrictUtf8::isValid (const juce::String& text) noexcept
{
    return isValid (text.toRawUTF8());
}

bool StrictUtf8::toString (const void* data, size_t size, juce::String& result)
{
    result = {};
    // The size is compared first because fromUTF8 takes an int length. The result is already empty
    // by now, so a refusal never leaves the caller's old text in it.
    if (size > (size_t) std::numeric_limits<int>::max() || ! isValid (data, size))
        return false;
    if (size > 0)
        result = juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
    return true;
}
