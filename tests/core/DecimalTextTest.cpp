/*
 * Checks that DecimalText reads a number from the start of a text, ignores what follows it, gives
 * 0 where no number starts, and handles values too large for the result type.
 */
#include <gtest/gtest.h>

#include "core/DecimalText.h"

#include <cmath>
#include <limits>

TEST (DecimalText, NumbersAreReadFromTheStartOfATextWithoutOverflow)
{
    // An exponent without digits is dropped together with its letter, so "3e" reads as 3.
    const std::pair<const char*, double> cases[] = {
        { "0.80000001192092895508", 0.80000001192092895508 },
        { "  -1.5abc", -1.5 },
        { "+2", 2.0 },
        { ".25", 0.25 },
        { "1e5", 100000.0 },
        { "3e", 3.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "-", 0.0 },
        { "inf", 0.0 },
        { "nan", 0.0 },
    };

    for (auto [text, expected] : cases)
        EXPECT_DOUBLE_EQ (DecimalText::toDouble (text), expected) << text;

    // Far beyond a double: JUCE's reader overflows an int on such an exponent.
    for (const char* text : { "1e11920928955", "-1e99999999999999", "1e400" })
        EXPECT_TRUE (std::isnan (DecimalText::toDouble (text))) << text;
}

// Whole numbers from outside files stop at the 64-bit limit (JUCE's reader overflows).
TEST (DecimalText, WholeNumbersStopAtTheLimit)
{
    // The lower stop is the negated maximum, one above the smallest 64-bit value. The int reader
    // below differs: it stops at the true minimum.
    const std::pair<const char*, juce::int64> cases[] = {
        { "42", 42 }, { " -7", -7 }, { "+3", 3 }, { "12abc", 12 }, { "x1", 0 },
        { "99999999999999999999999", std::numeric_limits<juce::int64>::max() },
        { "-99999999999999999999999", -std::numeric_limits<juce::int64>::max() },
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (DecimalText::toInt64 (text), expected) << text;
    EXPECT_EQ (DecimalText::toInt ("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (DecimalText::toInt ("-99999999999"), std::numeric_limits<int>::min());
}
