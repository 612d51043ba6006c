#include "core/DecimalText.h"

#include <charconv>
#include <cstdio>
#include <limits>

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
    const auto utf8 = text.trimStart().toStdString();
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();

    bool negative = false;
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
