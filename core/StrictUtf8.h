#pragma once

#include <juce_core/juce_core.h>

/** The one check that outside bytes are UTF-8 before they become a juce::String.

    JUCE's own check (CharPointer_UTF8::isValidString) accepts overlong forms such as
    F0 80 81 81 for "A". A string that keeps them counts fewer characters than it has
    bytes, and JUCE's copies (sized by characters, filled by bytes) then write past their
    buffers. This check accepts only well-formed UTF-8: every sequence in its shortest
    form, no surrogate (U+D800 to U+DFFF), nothing above U+10FFFF, and no zero byte.
    Any thread.
*/
class StrictUtf8
{
public:
    /** True when the size bytes at data are well-formed UTF-8 without a zero byte. */
    static bool isValid (const void* data, size_t size) noexcept;

    /** The same check on a zero-terminated text (argv, a name from the file system). */
    static bool isValid (const char* text) noexcept;

    /** The same check on a string that JUCE made from bytes it did not check strictly
        (archive entry names, directory listings). */
    static bool isValid (const juce::String& text) noexcept;

    /** The bytes as a string when they pass the check; otherwise an empty string and
        false. */
    static bool toString (const void* data, size_t size, juce::String& result);
};
