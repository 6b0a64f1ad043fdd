#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace survey {

/// A decimal whole number: optional blanks, an optional sign, decimal digits, optional blanks, nothing else.
/// No value for any other text, or for a number outside the 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

/// A decimal real: optional blanks, an optional sign, digits with an optional decimal point (at least one
/// digit), an optional exponent, optional blanks. The words "inf", "infinity" and "nan" (any case, with an
/// optional sign) are accepted too. No value for any other text, such as a decimal comma or a unit.
std::optional<double> parseDecimalReal(std::string_view text);

} // namespace survey
