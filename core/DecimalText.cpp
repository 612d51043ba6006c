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
    const auto first = text[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

double DecimalText::toDouble (const juce::String& text)
{
    const std::string utf8 = text.trimStart().toStdString();
    const char* begin = utf8.c_str();
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto [end, error] = std::from_chars (begin, utf8.c_str() + utf8.size(), value);
    if (error == std::errc::result_out_of_range)
        return std::strtod (begin, nullptr); // infinity or 0, with the right sign
    return error == std::errc() ? value : 0.0;
}

juce::int64 DecimalText::toInt64 (const juce::String& text)
{
    auto p = text.trimStart().getCharPointer();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    while (p.isDigit())
    {
        const auto digit = (juce::int64) (p.getAndAdvance() - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

int DecimalText::toInt (const juce::String& text)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), toInt64 (text));
}
