#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/number_parsing.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

/// Makes a German locale (decimal comma) in a private folder with localedef and selects it for the
/// process, as Qt does from the environment; the C locale comes back at the end.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = "localedef -i de_DE -f UTF-8 " + folder.path().string() + "/de_DE.UTF-8";
        if (std::system(made.c_str()) != 0)
            GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here (package locales missing?)";
        ::setenv("LOCPATH", folder.path().c_str(), 1);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    testing::TempDir folder;
};

TEST_F(DecimalCommaLocale, RealsReadAsInTheCLocale) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"7.5", 7.5},
        {"7.5e-400", 0.0},
        {"-7.5e-400", -0.0},
        {"0.000000000000000000001e-310", 0.0},
        {"1.5e400", HUGE_VAL},
        {"-1.5e400", -HUGE_VAL},
        {"1000000000000000000000e300", HUGE_VAL},
        {"0.001e312", HUGE_VAL},
        {"0.001e311", 1e308},
        {"0.001e-99999999999999999999", 0.0},
        {"1e99999999999999999999", HUGE_VAL},
        {"7,5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = parseDecimalReal(c.text);
        EXPECT_EQ(value, c.value);
        if (value && c.value) {
            EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
        }
    }
}

} // namespace
} // namespace survey
