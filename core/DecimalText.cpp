#include "core/DecimalText.h"

#include <cstdio>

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
