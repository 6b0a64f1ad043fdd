/*
 * Runs parseDecimalInteger and parseDecimalReal over tables of texts and expected values. Blanks
 * around a number are dropped, and text that is not wholly one decimal number gives an empty
 * optional.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/number_parsing.h"

namespace survey {
namespace {

TEST(NumberParsing, WholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The 64-bit limits decide two rows: -9223372036854775808 is the smallest value and is read,
    // while 9223372036854775808 is one past the largest and gives nullopt instead of wrapping
    // round. A real such as "300.0" is refused even though its value is whole.
    const Case cases[] = {
        {"300", 300},
        {"  300  ", 300},
        {"\t-300\n", -300},
        {"+7", 7},
        {"0", 0},
        {"1000000000000000", 1000000000000000},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"300.0", std::nullopt},
        {"3e2", std::nullopt},
        {"300 m", std::nullopt},
        {"3 00", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"--3", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimalInteger(c.text), c.value);
    }
}

TEST(NumberParsing, Reals) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Unlike an integer, a real that is too large is still a value: "1e999" gives infinity.
    const Case cases[] = {
        {"12.918249", 12.918249},
        {"12.9182490", 12.918249},
        {" 13 ", 13.0},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-2", 0.015},
        {"+2e+2", 200.0},
        {"1e999", HUGE_VAL},
        {"Infinity", HUGE_VAL},
        {"-inf", -HUGE_VAL},
        {"12,5", std::nullopt},
        {"12.5 N", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1 2", std::nullopt},
        {"infinit", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimalReal(c.text), c.value);
    }
    // NaN is checked outside the table because it compares unequal to itself, so EXPECT_EQ could
    // not pass.
    const auto nan = parseDecimalReal(" NaN ");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

} // namespace
} // namespace survey
