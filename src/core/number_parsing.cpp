#include "number_parsing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace survey {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<double> parseSpecialWord(std::string_view body, bool negative) {
    const auto word = lowerCase(body);
    if (word == "inf" || word == "infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (word == "nan")
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

// digits [ "." digits ] | "." digits, then an optional exponent: the whole of `body` must match.
bool isDecimalRealBody(std::string_view body) {
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < body.size() && isDigit(body[i]))
        ++i, ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < body.size() && isDigit(body[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == body.size();
}

// Whether a decimal real body (as accepted by isDecimalRealBody) whose value lies outside the range of a
// double is too large rather than too small: the decimal order of its first non-zero digit decides.
bool orderIsPositive(std::string_view body) {
    std::int64_t order = 0; // the power of ten of the first non-zero digit
    bool found = false;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < body.size() && body[i] != 'e' && body[i] != 'E'; ++i) {
        if (body[i] == '.') {
            afterPoint = true;
        } else if (!found && body[i] != '0') {
            found = true;
            order = afterPoint ? order - 1 : 0;
        } else if (!found && afterPoint) {
            --order;
        } else if (found && !afterPoint) {
            ++order;
        }
    }
    std::int64_t exponent = 0;
    if (i < body.size()) {
        const std::string_view digits = body.substr(body[i + 1] == '+' || body[i + 1] == '-' ? i + 2 : i + 1);
        for (const char digit : digits)
            exponent = std::min<std::int64_t>(exponent * 10 + (digit - '0'), 1'000'000'000);
        if (body[i + 1] == '-')
            exponent = -exponent;
    }
    return found && order + exponent >= 0;
}

} // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    // Parse with the sign attached so that the most negative value fits.
    const std::string signedText = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (ec != std::errc{} || end != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseDecimalReal(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (auto special = parseSpecialWord(body, negative))
        return special;
    if (!isDecimalRealBody(body))
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched on overflow or underflow; the C library's parser would follow
        // the process locale, so the result is settled here: infinity for a number too large, zero for one
        // too small.
        value = orderIsPositive(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace survey
