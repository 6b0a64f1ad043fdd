/*
 * Turns contour levels into fill colours: bandColours takes the middle of each pair of
 * neighbouring levels, LogNormalisation places it on a logarithmic scale, and colourAt reads the
 * colour ramp there.
 */
#include "colour_map.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/decimal_text.h"

namespace survey {

Rgb colourAt(const std::string& colourMap, double f) {
    const double t = std::clamp(f, 0.0, 1.0);
    if (colourMap == "spring")
        return {1.0, t, 1.0 - t};
    if (colourMap == "autumn")
        return {1.0, t, 0.0};
    throw std::invalid_argument("unknown colour map \"" + colourMap + "\"");
}

LogNormalisation::LogNormalisation(double min, double max) : min_(min), max_(max) {
    // Checked first because NaN would slip past the test for min <= 0.
    if (!(std::isfinite(min) && std::isfinite(max)))
        throw std::invalid_argument("logarithmic normalisation needs finite values, got " + decimalText(min) +
                                    " and " + decimalText(max));
    if (min <= 0)
        throw std::invalid_argument("logarithmic normalisation needs positive values, the smallest is " +
                                    decimalText(min));
    // Equal limits would make the divisor in operator() zero.
    if (!(min < max))
        throw std::invalid_argument("logarithmic normalisation needs two distinct values, all are " +
                                    decimalText(min));
}

// With limits 1 and 100, the value 10 gives 0.5. Values beyond the limits fall outside [0, 1] and
// are clamped later by colourAt.
double LogNormalisation::operator()(double value) const {
    return (std::log(value) - std::log(min_)) / (std::log(max_) - std::log(min_));
}

std::vector<Rgb> bandColours(const std::vector<double>& levels, const LogNormalisation& normalisation,
                             const std::string& colourMap) {
    std::vector<Rgb> colours;
    // Written as k + 1 < size because size() - 1 would wrap around for an empty list.
    for (std::size_t k = 0; k + 1 < levels.size(); ++k)
        colours.push_back(colourAt(colourMap, normalisation(std::sqrt(levels[k] * levels[k + 1]))));
    return colours;
}

} // namespace survey
