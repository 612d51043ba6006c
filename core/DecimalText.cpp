/*
 * Converts numbers and booleans to and from text without throwing: unusable text gives 0 or false.
 * The integer readers share one digit loop, and the 32-bit one clamps the 64-bit result, so
 * 3000000000 becomes 2147483647.
 */
#include "core/DecimalText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

juce::String DecimalText::fromDouble (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.20g", value);
    return juce::String (text);
}

bool DecimalText::toBool (const juce::String& text)
{
    // An empty text yields a null character here and so reads as false. Blanks are not skipped: "
    // 1" is false.
    const auto first = text[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

double DecimalText::toDouble (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();

    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading plus. A second sign fails
    // the next test, so "--5" gives 0.
    if (begin != end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';

    // from_chars would also take "inf" and "nan"; only digits and a point begin a number.
    if (begin == end || ! ((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0;

    double value = 0.0;
    const auto [next, error] = std::from_chars (begin, end, value, std::chars_format::general);
    juce::ignoreUnused (next);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    if (error != std::errc())
        return 0.0;
    return negative ? -value : value;
}

juce::int64 DecimalText::toInt64 (const juce::String& text)
{
    const auto trimmed = text.trimStart(); // the pointer below reads into it
    auto p = trimmed.getCharPointer();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    while (p.isDigit())
    {
        const auto digit = (juce::int64) (p.getAndAdvance() - '0');
        // The test comes before the multiplication, which therefore cannot overflow. Once value
        // has reached the limit, further digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

int DecimalText::toInt (const juce::String& text)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), toInt64 (text));
}
