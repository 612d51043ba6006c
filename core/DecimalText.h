#pragma once

#include <juce_core/juce_core.h>

/** The number and boolean texts of the system's small XML files. */
class DecimalText
{
public:
    /** General notation with 20 significant digits and no trailing zeros: 1 is "1", a
        float 0.8 widened to double is "0.80000001192092895508". */
    static juce::String fromDouble (double value);

    /** True when the text begins with 1, t, T, y or Y. */
    static bool toBool (const juce::String& text);

    /** The number a text begins with, read as JUCE reads one (leading blanks, an optional
        sign, up to the first character that is not part of it; 0 without one), but
        without JUCE's undefined behaviour on texts from outside: a huge exponent gives
        infinity or 0, and a whole number too large for 64 bits stops at the limit. */
    static double toDouble (const juce::String& text);
    static juce::int64 toInt64 (const juce::String& text);
    static int toInt (const juce::String& text);
};
