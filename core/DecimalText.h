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
};
