/*
 * Checks the rules that texts, names and numbers must meet before a scan, from single values up to
 * the whole input. Each ...Problem function returns an empty optional for a usable value and
 * otherwise the reason as text, so the tests are tables of values with the expected reason.
 * checkScanInputs is tested last: it gathers such reasons for a SurveyState and its Settings and
 * throws them together as one ScanInputError. Wording is part of what is checked, so changing a
 * message means changing its row here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/temp_dir.h"
#include "survey/scan_checks.h"

namespace survey {
namespace {

// The text is a std::string and not a char pointer because one case holds a NUL, at which a C
// string would end.
struct TextCase {
    const char* name;
    std::string text;
    const char* problem; // part of the answer; nullptr when the text is accepted
};

// Compares by substring, so a row needs to quote just the telling part of a long message. It
// returns void because ASSERT_TRUE needs that.
void expectAnswer(const std::optional<std::string>& answer, const char* problem) {
    if (!problem) {
        // The streamed part is evaluated only when the expectation fails, which is when the answer
        // has a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(answer.has_value()) << *answer;
    } else {
        // Leaves the helper before the empty optional is dereferenced below; the caller's loop
        // still goes on to its next case.
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find(problem), std::string::npos) << *answer;
    }
}

TEST(ReportText, PrintableCharactersOfAnyScriptInValidUtf8AreAccepted) {
    // Malformed bytes and control characters get different reasons: U+0085 is refused as a control
    // character although its UTF-8 is valid, while a lone \xEB is not UTF-8 at all. The bytes C0
    // AF would spell '/' in two bytes instead of one, ED A0 80 would be U+D800 and F4 90 80 80
    // would be U+110000, one past the end. The byte-order mark stands in a literal of its own
    // because \xBF followed by "Acme" would take the A as another hex digit.
    const TextCase cases[] = {
        {"ASCII", "Field Team 2", nullptr},
        {"empty", "", nullptr},
        {"accented Latin-1 letters", "Zoë Muñoz Straße", nullptr},
        {"no-break space and the last Latin-1 letter", "a\u00A0\u00FF", nullptr},
        {"euro sign", "Zoë €", nullptr},
        {"Devanagari letter", "\u0915", nullptr},
        {"emoji", "\U0001F600", nullptr},
        {"byte-order mark at the start",
         "\xEF\xBB\xBF"
         "Acme",
         nullptr},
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
    // Two limits meet here. Archive paths are counted in characters: 117 + 1 + 117 + 4 for ".csv"
    // is 239 and fits in 240, while 118 gives 241. File names are counted in bytes against the
    // limit passed in. The expected texts name the limit that was hit, so the order of the checks
    // matters where a name breaks more than one rule.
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
        {"outside Latin-1", "Acme €", nullptr},
        {"Latin-1 byte", "Zo\xEB", "not valid UTF-8"},
        {"control character", "Acme\r", "U+000D"},
        {"line feed", "Acme\nEvil", "U+000A"},
        {"escape sequence", "\x1b[2J", "U+001B"},
        {"delete", "Acme\x7f", "U+007F"},
        {"Devanagari letters", "\u0915\u0916", nullptr},
        {"longest name whose archive paths fit", std::string(117, 'a'), nullptr},
        {"one character more", std::string(118, 'a'),
         "is 118 characters long; the archive's entry paths (such as the name, '/', the name and \".csv\") "
         "would be 241 characters long, and they may have at most 240 so that the archive unpacks on "
         "Windows, "
         "so the name may have at most 117 characters"},
        {"158 characters", std::string(158, 'a'), "is 158 characters long"},
        {"archive paths count characters, not bytes",
         [] {
             std::string name;
             // 117 characters are 234 bytes here, so a path count in bytes would wrongly reach
             // 473; counted in characters it is 239.
             for (int i = 0; i < 117; ++i)
                 name += "é";
             return name;
         }(),
         nullptr},
        {"file name bytes, not characters",
         [] {
             std::string name;
             // 120 characters break the path limit as well, but the answer must speak of the 240
             // bytes: with the 16 bytes that derived names add, they come to 256, one over 255.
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
    // The longest derived file name adds 16 bytes to the customer's, so a limit of 100 leaves 84
    // and a limit of 20 leaves 4.
    expectAnswer(customerNameProblem(std::string(84, 'a'), 100), nullptr);
    expectAnswer(customerNameProblem(std::string(85, 'a'), 100), "at most 84 bytes");
    expectAnswer(customerNameProblem("abcde", 20), "at most 4 bytes");
    // A limit below those 16 bytes must give 0; an unsigned subtraction of 10 - 16 would wrap
    // round to a huge allowance.
    expectAnswer(customerNameProblem("a", 10), "at most 0 bytes");
}

TEST(CustomerName, BlanksOnlyOrAtTheEndAreRefused) {
    // The empty name passes here because customerNameProblem already refuses it, and a second
    // reason would repeat that. A no-break space counts as a blank, alone or at the end.
    const TextCase cases[] = {
        {"plain", "Acme", nullptr},
        {"blank inside", "Acme Ltd", nullptr},
        {"blank in front", " Acme", nullptr},
        {"empty (refused by the name rules)", "", nullptr},
        {"one blank", " ", "is only blanks"},
        {"three blanks", "   ", "is only blanks"},
        {"no-break space only", "\u00A0", "is only blanks"},
        {"trailing blank", "Acme ", "ends with a blank"},
        {"trailing no-break space", "Acme\u00A0", "ends with a blank"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectAnswer(customerNameBlankProblem(c.text), c.problem);
    }
}

TEST(ReportTitle, SurveyorAndLocationFitTheTitleLineTogether) {
    const std::size_t most = longestTitleNames;
    EXPECT_EQ(most, 65513u);
    struct Case {
        std::string surveyor;
        std::string location;
        const char* problem;
    };
    // The limit holds for the sum. A name too long by itself is reported alone, as with 65514
    // characters; two of 40000 each would fit singly, so the answer names both and their total of
    // 80000.
    const Case cases[] = {
        {std::string(most, 'a'), "", nullptr},
        {std::string(most / 2, 'a'), std::string(most - most / 2, 'b'), nullptr},
        {"Zoë", " Zazer", nullptr},
        {std::string(most + 1, 'a'), "", "Surveyor Name is 65514 characters long"},
        {"", std::string(70000, 'b'), "Location Name is 70000 characters long"},
        {std::string(40000, 'a'), std::string(40000, 'b'), "Surveyor Name and Location Name are 80000"},
    };
    for (const Case& c : cases) {
        // The trace gives the sizes, since the texts themselves would flood the output.
        SCOPED_TRACE(std::to_string(c.surveyor.size()) + " + " + std::to_string(c.location.size()));
        expectAnswer(titleNamesProblem(c.surveyor, c.location), c.problem);
    }
    // Characters, not bytes: each "é" is two bytes of UTF-8 but one character of the report's Latin-1.
    std::string accented;
    // The result is 131026 bytes long, twice the limit, and must still be accepted.
    for (std::size_t i = 0; i < most; ++i)
        accented += "é";
    expectAnswer(titleNamesProblem(accented, ""), nullptr);
}

TEST(CustomerName, TheLimitComesFromTheFolder) {
    testing::TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    // The real limit depends on the file system that holds the temporary folder, so just a lower
    // bound can be expected; a folder that does not exist has a fixed fallback.
    EXPECT_GE(limit, 14u);
    EXPECT_EQ(fileNameLimit(dir.path() / "missing"), 255u);
}

TEST(ScanInputs, DepthRangeAndSiteMustGiveAProfile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct NumberCase {
        std::function<std::optional<std::string>()> check;
        const char* refusal; // nullptr when the value is accepted
    };
    // Both ends of each range are accepted, and depth has no upper bound short of the integer
    // type. NaN needs its own rows: it compares false with everything, so a check for "below -90
    // or above 90" would let it through. Its sign is dropped in the message, while that of
    // infinity is kept. The lambdas that use nan or inf capture them by value.
    const NumberCase cases[] = {
        {[] { return depthRangeProblem(2); }, nullptr},
        {[] { return depthRangeProblem(std::numeric_limits<std::int64_t>::max()); }, nullptr},
        {[] { return depthRangeProblem(1); },
         "Depth Range must be a whole number of metres from 2 up, got 1"},
        {[] { return depthRangeProblem(0); },
         "Depth Range must be a whole number of metres from 2 up, got 0"},
        {[] { return depthRangeProblem(std::numeric_limits<std::int64_t>::min()); },
         "Depth Range must be a whole number of metres from 2 up, got -9223372036854775808"},
        {[] { return latitudeProblem(90); }, nullptr},
        {[] { return latitudeProblem(-90); }, nullptr},
        {[] { return latitudeProblem(0); }, nullptr},
        {[] { return latitudeProblem(90.000001); },
         "Latitude must be a number of degrees from -90 to 90, got 90.000001"},
        {[] { return latitudeProblem(-90.5); },
         "Latitude must be a number of degrees from -90 to 90, got -90.5"},
        {[=] { return latitudeProblem(nan); },
         "Latitude must be a number of degrees from -90 to 90, got nan"},
        {[=] { return latitudeProblem(inf); },
         "Latitude must be a number of degrees from -90 to 90, got inf"},
        {[] { return longitudeProblem(180); }, nullptr},
        {[] { return longitudeProblem(-180); }, nullptr},
        {[] { return longitudeProblem(181); },
         "Longitude must be a number of degrees from -180 to 180, got 181"},
        {[] { return longitudeProblem(360); },
         "Longitude must be a number of degrees from -180 to 180, got 360"},
        {[] { return longitudeProblem(-1e300); },
         "Longitude must be a number of degrees from -180 to 180, got -1e+300"},
        {[=] { return longitudeProblem(-inf); },
         "Longitude must be a number of degrees from -180 to 180, got -inf"},
        {[=] { return longitudeProblem(-nan); },
         "Longitude must be a number of degrees from -180 to 180, got nan"},
    };
    for (const NumberCase& c : cases) {
        const auto answer = c.check();
        if (!c.refusal) {
            EXPECT_FALSE(answer.has_value()) << *answer;
        } else {
            // Here the whole message must match. A value accepted by mistake shows up as
            // "accepted" in the failure, with no empty optional dereferenced.
            EXPECT_EQ(answer.value_or("accepted"), c.refusal);
        }
    }
}

TEST(ScanInputs, EachReportTextIsCheckedAndNamed) {
    // Turns the outcome into a text: the error's message, or an empty string when the inputs pass.
    // Another type of exception is not caught and fails the test.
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
    // The starting point must pass; otherwise a refusal below could come from it and not from the
    // one thing a case spoils.
    EXPECT_EQ(refusal(state, settings), "");

    struct Case {
        const char* expected;
        std::function<void(SurveyState&, Settings&)> spoil;
    };
    // A lone blank must be reported as "only blanks", the reason from customerNameBlankProblem,
    // and not as the "ends in a blank" of customerNameProblem. A single refusal stands alone,
    // while several get a first line with their number.
    const Case cases[] = {
        {"Customer Name contains '/'", [](SurveyState& s, Settings&) { s.customer = "a/b"; }},
        {"Surveyor Name holds the control character U+0085",
         [](SurveyState& s, Settings&) { s.surveyor = "\u0085"; }},
        {"Customer Name holds the control character U+000A",
         [](SurveyState& s, Settings&) { s.customer = "Acme\nEvil"; }},
        {"Customer Name '..' cannot be used as a folder name",
         [](SurveyState& s, Settings&) { s.customer = ".."; }},
        {"Location Name holds the control character U+001B",
         [](SurveyState& s, Settings&) { s.locationName = "\x1b"; }},
        {"Customer Name is only blanks", [](SurveyState& s, Settings&) { s.customer = " "; }},
        {"Customer Name ends with a blank", [](SurveyState& s, Settings&) { s.customer = "Acme "; }},
        {"Surveyor Name and Location Name are 70000 characters long together",
         [](SurveyState& s, Settings&) {
             // Each name fits by itself within 65513 characters; only the total of 70000 is too
             // long.
             s.surveyor = std::string(35000, 'a');
             s.locationName = std::string(35000, 'b');
         }},
        {"The setting links/map_base holds the control character U+0009",
         [](SurveyState&, Settings& s) { s.mapBase = "a\tb"; }},
        {"The setting links/maker_url is not valid UTF-8",
         [](SurveyState&, Settings& s) { s.makerUrl = "\xff"; }},
        // Every refusal at once, in the form's order.
        {"2 entries cannot be used:\nSurveyor Name holds the control character U+0007 (character 1)\nDepth "
         "Range "
         "must be a whole number of metres from 2 up, got 1",
         [](SurveyState& s, Settings&) {
             s.surveyor = "\a";
             s.depthRange = 1;
         }},
        {"2 entries cannot be used:\nDepth Range must be a whole number of metres from 2 up, got 1\n"
         "Latitude must be a number of degrees from -90 to 90, got 91",
         [](SurveyState& s, Settings&) {
             s.depthRange = 1;
             s.latitude = 91;
         }},
        {"Latitude must be", [](SurveyState& s, Settings&) { s.latitude = 91; }},
        {"2 entries and 1 setting cannot be used:\nLongitude must be a number of degrees from -180 to 180, "
         "got "
         "181\nLocation Name holds the control character U+001B (character 1)\nThe setting links/map_base "
         "holds",
         [](SurveyState& s, Settings& settings) {
             // Entries and settings are counted separately, and the settings' reasons follow those
             // of the entries.
             s.longitude = 181;
             s.locationName = "\x1b";
             settings.mapBase = "a\tb";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case spoils fresh copies, so nothing carries over to the next one.
        SurveyState spoiltState = state;
        Settings spoiltSettings = settings;
        c.spoil(spoiltState, spoiltSettings);
        // rfind with position 0 can match only at the very start, so this tests for a prefix: the
        // message may go on after the expected text, but no other reason may come before it.
        EXPECT_EQ(refusal(spoiltState, spoiltSettings).rfind(c.expected, 0), 0u)
            << refusal(spoiltState, spoiltSettings);
    }
}

} // namespace
} // namespace survey
