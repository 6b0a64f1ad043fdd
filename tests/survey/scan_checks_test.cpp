#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/temp_dir.h"
#include "survey/scan_checks.h"

namespace survey {
namespace {

struct TextCase {
    const char* name;
    std::string text;
    const char* problem; // part of the answer; nullptr when the text is accepted
};

void expectAnswer(const std::optional<std::string>& answer, const char* problem) {
    if (!problem) {
        EXPECT_FALSE(answer.has_value()) << *answer;
    } else {
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find(problem), std::string::npos) << *answer;
    }
}

TEST(ReportText, OnlyPrintableLatin1InValidUtf8IsAccepted) {
    const TextCase cases[] = {
        {"ASCII", "Field Team 2", nullptr},
        {"empty", "", nullptr},
        {"accented Latin-1 letters", "Zoë Muñoz Straße", nullptr},
        {"no-break space and the last Latin-1 letter", "a\u00A0\u00FF", nullptr},
        {"euro sign", "Zoë €", "U+20AC (character 5)"},
        {"Devanagari letter", "\u0915", "U+0915"},
        {"emoji", "\U0001F600", "U+1F600"},
        {"byte-order mark at the start",
         "\xEF\xBB\xBF"
         "Acme",
         "U+FEFF"},
        {"tab", "a\tb", "control character U+0009"},
        {"line feed", "a\nb", "U+000A"},
        {"escape", "\x1b[31m", "U+001B"},
        {"delete", "a\x7f", "U+007F"},
        {"C1 control", "a\u0085", "U+0085"},
        {"NUL", std::string("a\0b", 3), "U+0000"},
        {"a Latin-1 byte on its own", "Zo\xEB", "not valid UTF-8"},
        {"truncated sequence", "Zo\xC3", "not valid UTF-8"},
        {"overlong slash", "a\xC0\xAF", "not valid UTF-8"},
        {"encoded surrogate", "a\xED\xA0\x80", "not valid UTF-8"},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80", "not valid UTF-8"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectAnswer(reportTextProblem(c.text), c.problem);
    }
}

TEST(CustomerName, NamesOneFolderAndFilesWithinTheNameLimit) {
    const TextCase cases[] = {
        {"plain", "Acme", nullptr},
        {"a single blank", " ", "ends in a blank"},
        {"dots inside", "Acme.Ltd.x", nullptr},
        {"trailing dots", "Acme.Ltd..", "ends in a dot"},
        {"device name", "nul.txt", "Windows cannot hold a folder named nul.txt"},
        {"Windows path separator", "back\\slash", "holds '\\'"},
        {"hidden-looking", ".acme", nullptr},
        {"empty", "", "is empty"},
        {"dot", ".", "cannot be used as a folder name"},
        {"dot dot", "..", "cannot be used as a folder name"},
        {"path separator", "a/b", "contains '/'"},
        {"absolute", "/tmp", "contains '/'"},
        {"outside Latin-1", "Acme €", "U+20AC"},
        {"Latin-1 byte", "Zo\xEB", "not valid UTF-8"},
        {"control character", "Acme\r", "U+000D"},
        {"line feed", "Acme\nEvil", "U+000A"},
        {"escape sequence", "\x1b[2J", "U+001B"},
        {"delete", "Acme\x7f", "U+007F"},
        {"Devanagari letters", "\u0915\u0916", "U+0915"},
        {"longest name for a 255-byte limit", std::string(239, 'a'), nullptr},
        {"one byte more", std::string(240, 'a'), "at most 239 bytes"},
        {"bytes, not characters",
         [] {
             std::string name;
             for (int i = 0; i < 120; ++i)
                 name += "é";
             return name;
         }(),
         "is 240 bytes long"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectAnswer(customerNameProblem(c.text, 255), c.problem);
    }
    expectAnswer(customerNameProblem("abcde", 20), "at most 4 bytes");
    expectAnswer(customerNameProblem("a", 10), "at most 0 bytes");
}

TEST(CustomerName, TheLimitComesFromTheFolder) {
    testing::TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    EXPECT_GE(limit, 14u);
    EXPECT_EQ(fileNameLimit(dir.path() / "missing"), 255u);
}

TEST(ScanInputs, EachReportTextIsCheckedAndNamed) {
    const auto refusal = [](const SurveyState& state, const Settings& settings) -> std::string {
        try {
            checkScanInputs(state, settings);
        } catch (const ScanInputError& error) {
            return error.what();
        }
        return "";
    };
    SurveyState state;
    state.customer = "Acme";
    state.surveyor = "Zoë";
    Settings settings;
    settings.mapBase = "https://maps.example.org";
    settings.makerUrl = "https://example.org";
    EXPECT_EQ(refusal(state, settings), "");

    struct Case {
        const char* expected;
        std::function<void(SurveyState&, Settings&)> spoil;
    };
    const Case cases[] = {
        {"Customer Name contains '/'", [](SurveyState& s, Settings&) { s.customer = "a/b"; }},
        {"Surveyor Name holds U+20AC", [](SurveyState& s, Settings&) { s.surveyor = "€"; }},
        {"Customer Name holds the control character U+000A",
         [](SurveyState& s, Settings&) { s.customer = "Acme\nEvil"; }},
        {"Customer Name '..' cannot be used as a folder name",
         [](SurveyState& s, Settings&) { s.customer = ".."; }},
        {"Location Name holds the control character U+001B",
         [](SurveyState& s, Settings&) { s.locationName = "\x1b"; }},
        {"The setting links/map_base holds U+0915", [](SurveyState&, Settings& s) { s.mapBase = "\u0915"; }},
        {"The setting links/maker_url is not valid UTF-8",
         [](SurveyState&, Settings& s) { s.makerUrl = "\xff"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SurveyState spoiltState = state;
        Settings spoiltSettings = settings;
        c.spoil(spoiltState, spoiltSettings);
        EXPECT_EQ(refusal(spoiltState, spoiltSettings).rfind(c.expected, 0), 0u)
            << refusal(spoiltState, spoiltSettings);
    }
}

} // namespace
} // namespace survey
