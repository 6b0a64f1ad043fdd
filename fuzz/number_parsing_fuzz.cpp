// The form's number parsers on arbitrary text: no crash, and every accepted text means what it says.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/number_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto whole = survey::parseDecimalInteger(text)) {
        // Every whole number is also a real with the same value, up to rounding of large magnitudes.
        const auto real = survey::parseDecimalReal(text);
        if (!real || *real != static_cast<double>(*whole))
            std::abort();
    }
    if (const auto real = survey::parseDecimalReal(text)) {
        if (text.find(',') != std::string::npos)
            std::abort();
    }
    return 0;
}
