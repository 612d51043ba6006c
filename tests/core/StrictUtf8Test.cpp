#include <gtest/gtest.h>

#include "core/StrictUtf8.h"

#include <string>

TEST (StrictUtf8, AcceptsOnlyShortestFormsWithoutSurrogatesOrZeros)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "", true },
        { "plain ASCII", true },
        { "caf\xc3\xa9", true },
        { "\xe2\x82\xac", true },                  // U+20AC
        { "\xef\xbf\xbd", true },                  // U+FFFD
        { "\xf0\x9d\x84\x9e", true },              // U+1D11E, the G clef
        { "\xf4\x8f\xbf\xbf", true },              // U+10FFFF, the last code point
        { "\xed\x9f\xbf", true },                  // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true },                  // U+E000, just above them
        { "\xf0\x80\x81\x81", false },             // "A" in four bytes: the overlong form JUCE accepts
        { "\xc1\x81", false },                     // "A" in two bytes
        { "\xc0\xaf", false },                     // "/" in two bytes
        { "\xe0\x80\xaf", false },                 // "/" in three bytes
        { "\xe0\x9f\xbf", false },                 // U+07FF in three bytes
        { "\xf0\x8f\xbf\xbf", false },             // U+FFFF in four bytes
        { "\xed\xa0\x80", false },                 // U+D800, a high surrogate
        { "\xed\xbf\xbf", false },                 // U+DFFF, a low surrogate
        { "\xed\xa0\xbd\xed\xb8\x80", false },     // a surrogate pair in CESU-8
        { "\xf4\x90\x80\x80", false },             // U+110000
        { "\xf5\x80\x80\x80", false },             // no lead byte above F4
        { "\xff", false },
        { "\x80", false },                         // a lone continuation byte
        { "\xc3", false },                         // cut short
        { "\xe2\x82", false },
        { "\xe2\x28\xa1", false },                 // a continuation byte missing
        { std::string ("a\0b", 3), false },        // a zero byte inside
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.bytes.data(), (int) c.bytes.size()).toStdString());
        EXPECT_EQ (StrictUtf8::isValid (c.bytes.data(), c.bytes.size()), c.valid);

        juce::String text ("left over");
        EXPECT_EQ (StrictUtf8::toString (c.bytes.data(), c.bytes.size(), text), c.valid);
        if (c.valid)
        {
            EXPECT_EQ (std::string (text.toRawUTF8()), c.bytes);
            EXPECT_TRUE (StrictUtf8::isValid (text));
        }
        else
        {
            EXPECT_TRUE (text.isEmpty());
        }
    }
}

TEST (StrictUtf8, SeesOverlongBytesThatJuceKeptInAString)
{
    // JUCE's check lets these through, so a string made by JUCE from outside bytes (a ZIP
    // entry's name, a directory listing) can hold them.
    const char* overlong = "x\xf0\x80\x81\x81y";
    ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (overlong, (int) std::strlen (overlong)));
    const juce::String kept (juce::CharPointer_UTF8 (overlong), juce::CharPointer_UTF8 (overlong + std::strlen (overlong)));
    EXPECT_FALSE (StrictUtf8::isValid (kept));
    EXPECT_FALSE (StrictUtf8::isValid (overlong));
    EXPECT_TRUE (StrictUtf8::isValid (juce::String ("xAy")));
    EXPECT_FALSE (StrictUtf8::isValid ((const char*) nullptr));
}
