#pragma once

#include <string>
#include <vector>

namespace survey {

/// A colour with red, green and blue in [0, 1].
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

/// The named colour ramp at position f in [0, 1] (clamped): "spring" runs from magenta (red 1, green f,
/// blue 1 - f) to yellow, "autumn" from red (red 1, green f, blue 0) to yellow.
/// Throws std::invalid_argument for any other name.
Rgb colourAt(const std::string& colourMap, double f);

/// Logarithmic normalisation of values onto [0, 1]: v goes to (ln v - ln min) / (ln max - ln min).
class LogNormalisation {
public:
    /// Throws std::invalid_argument unless 0 < min < max (both finite).
    LogNormalisation(double min, double max);
    double operator()(double value) const;
    double min() const { return min_; }
    double max() const { return max_; }

private:
    double min_;
    double max_;
};

/// The fill colour of each band between neighbouring levels: the ramp at the normalised logarithmic middle
/// of the band, the geometric mean of its two levels. For levels evenly spaced in logarithm from the
/// normalisation's min to its max, band k of n sits at (k + 0.5) / n.
std::vector<Rgb> bandColours(const std::vector<double>& levels, const LogNormalisation& normalisation,
                             const std::string& colourMap);

} // namespace survey
