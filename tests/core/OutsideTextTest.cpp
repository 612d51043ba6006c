#include <gtest/gtest.h>

#include "core/OutsideText.h"
#include "core/StrictUtf8.h"

#include <string>

namespace
{
bool holdsValidUtf8 (const juce::String& text)
{
    return StrictUtf8::isValid (text);
}

juce::String codePoints (std::initializer_list<juce::juce_wchar> points)
{
    juce::String text;
    for (auto c : points)
        text += juce::String::charToString (c);
    return text;
}
} // namespace

TEST (OutsideText, BytesBecomeTextWhoseUtf8IsAlwaysValid)
{
    const juce::String cafe = juce::CharPointer_UTF8 ("caf\xc3\xa9");
    const struct
    {
        std::string bytes;
        juce::String expected;
    } cases[] = {
        { "", {} },
        { "plain", "plain" },
        { "caf\xc3\xa9", cafe },
        { "\xef\xbb\xbf" "caf\xc3\xa9", cafe },                                        // UTF-8 byte-order mark
        { std::string ("\xff\xfe" "c\0a\0f\0\xe9\0", 10), cafe },                        // UTF-16 little-endian
        { std::string ("\xfe\xff\0c\0a\0f\0\xe9", 10), cafe },                           // UTF-16 big-endian
        { "caf\xe9", cafe },                                                           // Latin-1 / Windows-1252
        { "\x80", juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")) },                // a lone byte stays a character
        { "a\x80z", juce::String (juce::CharPointer_UTF8 ("a\xe2\x82\xac" "z")) },      // Windows-1252's euro sign
        { "\xc3", juce::String::charToString ((juce::juce_wchar) 0xc3) },               // a sequence cut short
        { std::string ("ok\0\x80\x80", 5), "ok" },                                     // the text ends at a zero byte
        // Overlong forms and encoded surrogates are not UTF-8, whatever JUCE's check says.
        { "\xf0\x80\x81\x81", codePoints ({ 0xf0, 0x20ac, 0xfffd, 0xfffd }) },
        { "a\xc0\xafz", codePoints ({ 'a', 0xc0, 0xaf, 'z' }) },
        { "\xed\xa0\x80", codePoints ({ 0xed, 0xa0, 0x20ac }) },
        { std::string ("\xff\xfe" "\x00\xd8" "a\0", 6), codePoints ({ 0xfffd, 'a' }) },    // a lone UTF-16 surrogate
        { std::string ("\xff\xfe" "\x34\xd8\x1e\xdd", 6), codePoints ({ 0x1d11e }) },      // a UTF-16 surrogate pair
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()).toStdString());
        const auto text = OutsideText::fromBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.expected);
        EXPECT_TRUE (holdsValidUtf8 (text));

        // Pieces of the text are what the pages' scrapers make: each must hold what it says.
        for (int start = 0; start <= text.length(); ++start)
        {
            const auto rest = text.substring (start);
            EXPECT_EQ (rest.length(), text.length() - start);
            EXPECT_TRUE (holdsValidUtf8 (rest));
        }
    }
}
