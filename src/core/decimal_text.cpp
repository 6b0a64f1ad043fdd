/*
 * Turns doubles into text in two stages: std::to_chars supplies the shortest digits that read back
 * exactly, and these are then laid out again in fixed or exponent form. Zero, infinities and
 * not-a-number are answered before the digit stage, which relies on a finite value. Lists format
 * each element the same way.
 */
#include "decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace survey {

namespace {

struct ShortestDigits {
    bool negative = false;
    std::string digits; // significant digits, no point
    int exponent = 0;   // value = d.ddd x 10^exponent
};

// `value` must be finite: the parsing counts on an 'e' in the text, which "inf" and "nan" lack.
// For example, 1200 is written as "1.2e+03" and gives digits "12" and exponent 3.
ShortestDigits shortestDigits(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, ec == std::errc{} ? end : buffer);
    ShortestDigits result;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        result.negative = true;
        ++pos;
    }
    const auto ePos = text.find('e');
    for (std::size_t i = pos; i < ePos; ++i)
        if (text[i] != '.')
            result.digits += text[i];
    result.exponent = std::atoi(text.c_str() + ePos + 1);
    return result;
}

// Places the point by the exponent. Digits "12" give "1200.0" with exponent 3 (two zeros
// appended), "1.2" with exponent 0, and "0.00012" with exponent -4 (three zeros after the point).
std::string fixedForm(const ShortestDigits& d) {
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) {
        const int intDigits = d.exponent + 1;
        if (n <= intDigits)
            out += d.digits + std::string(intDigits - n, '0') + ".0";
        else
            out += d.digits.substr(0, intDigits) + "." + d.digits.substr(intDigits);
    } else {
        out += "0." + std::string(-d.exponent - 1, '0') + d.digits;
    }
    return out;
}

std::string exponentForm(const ShortestDigits& d) {
    std::string out = d.negative ? "-" : "";
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        out += "." + d.digits.substr(1);
    const int magnitude = std::abs(d.exponent);
    out += d.exponent < 0 ? "e-" : "e+";
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
    return out;
}

} // namespace

std::string decimalText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";
    const auto digits = shortestDigits(value);
    const double magnitude = std::fabs(value);
    // Compares the magnitude, so a negative value takes the same form as its positive twin.
    if (magnitude >= 1e-4 && magnitude < 1e16)
        return fixedForm(digits);
    return exponentForm(digits);
}

std::string decimalList(std::span<const double> values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += decimalText(values[i]);
    }
    return out + "]";
}

} // namespace survey
