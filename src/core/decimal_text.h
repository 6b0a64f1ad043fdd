#pragma once

#include <span>
#include <string>

namespace survey {

/// Shortest text that reads back to exactly `value`.
/// Magnitudes in [1e-4, 1e16) use the fixed form and always carry a decimal point ("1.0", "12.918249");
/// other magnitudes use the exponent form with a signed exponent of at least two digits ("1e-05", "1e+16").
/// Zero prints as "0.0" (or "-0.0"); infinities as "inf"/"-inf"; not-a-number as "nan".
std::string decimalText(double value);

/// The values as a bracketed list: "[1.0, 1.4, 1.8]"; "[]" for no values.
std::string decimalList(std::span<const double> values);

} // namespace survey
