/*
 * Turns INI text into one map keyed by "section/key". parseIniText cuts the text into lines and
 * feeds them in order to a single IniParser, which carries the current section, the line number
 * and the values found so far from line to line. The first line that breaks the dialect ends the
 * parse with an exception, so a caller gets the whole map or none.
 */
#include "ini_text.h"

#include "settings.h"

namespace survey {

namespace {

constexpr std::string_view blanks = " \t";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // For " a b " first is 1 and the last non-blank is 3, so 3 characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view unquoted(std::string_view value) {
    // The size check keeps a lone '"' from serving as both the opening and the closing quote.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

class IniParser {
public:
    explicit IniParser(const std::string& origin) : origin_(origin) {}

    void line(std::string_view text) {
        // Counted before the early return, so blank and comment lines count towards the number in
        // an error.
        ++number_;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const std::string_view content = trimmed(text);
        if (content.empty() || content.front() == ';' || content.front() == '#')
            return;
        if (content.front() == '[')
            section(content);
        else
            entry(text);
    }

    std::map<std::string, std::string> values() && { return std::move(values_); }

private:
    [[noreturn]] void refuse(const std::string& why) const {
        throw SettingsError(origin_ + ": line " + std::to_string(number_) + ": " + why);
    }

    void section(std::string_view content) {
        if (content.back() != ']')
            refuse("a section line must end with ']'");
        section_ = std::string(trimmed(content.substr(1, content.size() - 2)));
        if (section_.empty())
            refuse("the section has no name");
    }

    void entry(std::string_view text) {
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            refuse("expected [section], key=value or a comment");
        const std::string_view key = trimmed(text.substr(0, equals));
        if (key.empty())
            refuse("the line has no key before '='");
        if (section_.empty())
            refuse("the key " + std::string(key) + " is outside any [section]");
        const std::string name = section_ + "/" + std::string(key);
        // Trimming comes before unquoting, so blanks inside the quotes survive. emplace does not
        // overwrite, which is how a repeated key shows.
        const bool added = values_.emplace(name, unquoted(trimmed(text.substr(equals + 1)))).second;
        if (!added)
            refuse("the key " + name + " is given twice");
    }

    const std::string& origin_;
    std::string section_;
    int number_ = 0;
    std::map<std::string, std::string> values_;
};

} // namespace

std::map<std::string, std::string> parseIniText(std::string_view text, const std::string& origin) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    IniParser parser(origin);
    while (!text.empty()) {
        const auto end = text.find('\n');
        parser.line(text.substr(0, end));
        // On a last line without LF, end + 1 would wrap round to 0 and the same line would be
        // parsed again.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return std::move(parser).values();
}

} // namespace survey
