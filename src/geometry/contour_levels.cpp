/*
 * Computes contour levels that grow by a constant factor, and the whole-number labels that go with
 * them.
 */
#include "contour_levels.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace survey {

std::vector<double> contourLevels(double smallest, double largest, std::int64_t levelCount) {
    if (levelCount < 2)
        throw std::invalid_argument("contour levels: the level count must be at least 2");
    const double a = std::log10(smallest);
    const double b = std::log10(largest);
    // From 1 to 1000 with four levels, a is 0, b is 3 and the step is 1, which gives 1, 10, 100
    // and 1000.
    const double step = (b - a) / static_cast<double>(levelCount - 1);
    std::vector<double> levels;
    levels.reserve(static_cast<std::size_t>(levelCount));
    for (std::int64_t k = 0; k + 1 < levelCount; ++k)
        levels.push_back(std::pow(10.0, static_cast<double>(k) * step + a));
    // Taken from b directly, so that rounding in the step cannot shift the last level.
    levels.push_back(std::pow(10.0, b));
    return levels;
}

std::vector<std::string> clabels(const std::vector<double>& levels) {
    std::vector<std::string> labels;
    labels.reserve(levels.size());
    for (const double level : levels) {
        const double whole = std::trunc(level);
        // Converting a double outside the int range is undefined behaviour. The negated form also
        // refuses NaN.
        if (!(whole >= INT_MIN && whole <= INT_MAX))
            throw std::invalid_argument("contour label: level out of the integer range");
        char text[32];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(whole));
        labels.emplace_back(text);
    }
    return labels;
}

} // namespace survey
