#include <gtest/gtest.h>

#include "report/text_fitting.h"

namespace survey::testing {
namespace {

/// Every character is 0.1 mm wide per point of size, so widths are easy to reckon.
double evenWidth(const std::string& text, double sizePt) {
    double characters = 0;
    for (const char byte : text)
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return characters * 0.1 * sizePt;
}

TEST(FitText, KeepsWhatFitsShrinksWhatRunsOffAndWrapsBelowTheSmallestSize) {
    struct Case {
        const char* name;
        std::string text;
        double start;
        FittedText expected;
    };
    // Room: the page's edge at 210, the margin at 200.
    const Case cases[] = {
        {"ends before the margin", "abcde", 10, {20, {"abcde"}}},
        {"ends between margin and edge: left alone", std::string(99, 'a'), 11, {20, {std::string(99, 'a')}}},
        {"runs off the page: set smaller to end at the margin",
         std::string(100, 'a'),
         11,
         {18.9, {std::string(100, 'a')}}},
        {"smaller than 8 pt would fit: wrapped at blanks", "aaaa bbbb cccc", 190, {8, {"aaaa bbbb", "cccc"}}},
        {"two blanks inside a line stay", "aa  bb cccccc", 190, {8, {"aa  bb", "cccccc"}}},
        {"a blank at a break is dropped", "aaaaaaaaaaaa bbbb", 190, {8, {"aaaaaaaaaaaa", "bbbb"}}},
        {"a word longer than a line is cut",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         190,
         {8, {"aaaaaaaaaaaa", "aaaaaaaaaaaa", "aaaaaa"}}},
        {"a cut never splits a character", "ééééééééééééé", 190, {8, {"éééééééééééé", "é"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FittedText fitted = fitText(c.text, 20, {c.start, 210, 200}, evenWidth);
        EXPECT_NEAR(fitted.sizePt, c.expected.sizePt, 1e-9);
        EXPECT_EQ(fitted.lines, c.expected.lines);
        if (fitted.sizePt < 20) {
            for (const std::string& line : fitted.lines)
                EXPECT_LE(c.start + evenWidth(line, fitted.sizePt), 200 + 1e-9) << line;
        }
    }
}

} // namespace
} // namespace survey::testing
