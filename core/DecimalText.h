#pragma once

#include <juce_core/juce_core.h>

/** The number and boolean texts of the system's small XML files. */
class DecimalText
{
public:
    /** General notation with 20 significant digits and no trailing zeros: 1 is "1", a
        float 0.8 widened to double is "0.80000001192092895508". */
    static juce::String fromDouble (double value);

    /** The decimal number at the start of a text, read as JUCE's getDoubleValue reads it
        (leading blanks and a sign accepted, what follows the number ignored, no number
        gives 0) but without its integer overflow on a long exponent: a number beyond the
        range of a double gives NaN. */
    static double toDouble (const juce::String& text);

    /** True when the text begins with 1, t, T, y or Y. */
    static bool toBool (const juce::String& text);

    /** The whole number a text begins with, read as JUCE's getIntValue reads it, but a
        number too large for 64 bits stops at the limit instead of overflowing. */
    static juce::int64 toInt64 (const juce::String& text);
    static int toInt (const juce::String& text);
};
