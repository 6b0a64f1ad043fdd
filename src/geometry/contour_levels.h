#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace survey {

/// `levelCount` levels evenly spaced in logarithm from the smallest to the largest value: with a = log10
/// smallest, b = log10 largest and s = (b - a) / (levelCount - 1), level k is 10^(k s + a) for
/// k < levelCount - 1 and the last level is 10^b. Throws std::invalid_argument for fewer than two levels.
std::vector<double> contourLevels(double smallest, double largest, std::int64_t levelCount);

/// One label per level: the level truncated toward zero, as a decimal integer ("%d").
std::vector<std::string> clabels(const std::vector<double>& levels);

} // namespace survey
