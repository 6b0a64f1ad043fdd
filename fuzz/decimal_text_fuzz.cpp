// Decimal text of any double reads back to the same double.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/decimal_text.h"
#include "core/number_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double))
        return 0;
    double value = 0;
    // Copying the raw bits reaches every kind of double, including NaN, infinities and negative
    // zero.
    std::memcpy(&value, data, sizeof value);
    const std::string text = survey::decimalText(value);
    const auto back = survey::parseDecimalReal(text);
    if (!back)
        std::abort();
    // NaN never equals itself, so it is tested apart; signbit tells -0.0 from 0.0, which compare
    // equal.
    if (std::isnan(value) ? !std::isnan(*back)
                          : (*back != value || std::signbit(*back) != std::signbit(value)))
        std::abort();
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude >= 1e-4 && magnitude < 1e16;
    // Aborts when both sides agree: 0.0001 must have no exponent, 1e16 must have one.
    if (std::isfinite(value) && value != 0 && fixed == (text.find('e') != std::string::npos))
        std::abort();
    return 0;
}
