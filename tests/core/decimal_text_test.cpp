/*
 * Compares the text decimalText makes of a double with fixed strings, reads some of it back with
 * std::stod, and checks the bracketed form from decimalList. Whole numbers keep a ".0", and
 * exponents carry a sign and at least two digits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/decimal_text.h"

namespace survey {
namespace {

TEST(DecimalText, LaysOutShortestDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation covers 1e-4 up to just below 1e16: 0.0001 and 9999999999999998.0 stay plain,
    // while 9.999999999999999e-05 and 1e+16 take an exponent. Negative zero keeps its sign.
    const Case cases[] = {
        {1.0, "1.0"},
        {12.918249, "12.918249"},
        {300 * 0.57, "170.99999999999997"},
        {0.1 + 0.2, "0.30000000000000004"},
        {225.0, "225.0"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e-4, "0.0001"},
        {9.999999999999999e-05, "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {1.2345678901234568e+17, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {123456789012345.6, "123456789012345.6"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalText(c.value), c.text);
    }
}

TEST(DecimalText, ReadsBackToTheSameDouble) {
    for (const double value : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-7, 6.02214076e23, 79.194524, 11.918249}) {
        // The comparison is exact, with no tolerance: one digit too few in the text would give a
        // neighbouring double.
        EXPECT_EQ(std::stod(decimalText(value)), value) << decimalText(value);
    }
}

TEST(DecimalText, BracketedList) {
    EXPECT_EQ(decimalList(std::vector<double>{}), "[]");
    EXPECT_EQ(decimalList(std::vector<double>{1.0, 1.4, 20.0}), "[1.0, 1.4, 20.0]");
}

} // namespace
} // namespace survey
