#include <gtest/gtest.h>

#include "core/DecimalText.h"

#include <cmath>
#include <limits>

// Numbers from outside files are read as JUCE reads them, but a text that overflows gives
// a defined result (JUCE's own readers overflow a signed integer on it).
TEST (DecimalText, NumbersFromOutsideReadWithoutOverflow)
{
    struct Case
    {
        const char* text;
        double number;
    };
    const Case doubles[] = {
        { "0.5", 0.5 }, { " 1", 1.0 }, { "+2.5", 2.5 }, { "-3", -3.0 }, { "1e3x", 1000.0 }, { "abc", 0.0 }, { "", 0.0 },
        { "0.2999999999999999889", 0.3 }, { "1e99999999999999", std::numeric_limits<double>::infinity() },
        { "-1e99999999999999", -std::numeric_limits<double>::infinity() }, { "1e-99999999999999", 0.0 },
    };
    for (const auto& c : doubles)
        EXPECT_EQ (DecimalText::toDouble (c.text), c.number) << c.text;
    EXPECT_TRUE (std::isnan (DecimalText::toDouble ("nan")));

    struct IntCase
    {
        const char* text;
        juce::int64 number;
    };
    const IntCase integers[] = {
        { "42", 42 }, { " -7", -7 }, { "+3", 3 }, { "12abc", 12 }, { "x1", 0 },
        { "99999999999999999999999", std::numeric_limits<juce::int64>::max() },
        { "-99999999999999999999999", -std::numeric_limits<juce::int64>::max() },
    };
    for (const auto& c : integers)
        EXPECT_EQ (DecimalText::toInt64 (c.text), c.number) << c.text;
    EXPECT_EQ (DecimalText::toInt ("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (DecimalText::toInt ("-99999999999"), std::numeric_limits<int>::min());
}
