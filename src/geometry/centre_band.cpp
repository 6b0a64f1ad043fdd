/*
 * Selects the rows of a profile near the middle of its surface line, using a band sized by the
 * grid step.
 */
#include "centre_band.h"

namespace survey {

double surfaceStep(double start, double end, std::int64_t divisions) {
    return (end - start) / static_cast<double>(divisions);
}

double surfaceMiddle(double start, double end) {
    return (end + start) / 2;
}

// With middle 10 and step 5 the band is 4 < x < 16, so columns at 5, 10 and 15 pass.
bool inCentreBand(double x, double middle, double step) {
    return middle - 1.2 * step < x && x < middle + 1.2 * step;
}

std::vector<Point2> lineSeries(const ProfileData& data, double middle, double step) {
    std::vector<Point2> line;
    for (std::size_t i = 0; i < data.horizontal.size(); ++i)
        if (inCentreBand(data.horizontal[i], middle, step))
            line.push_back({data.vertical[i], data.Res[i]});
    return line;
}

} // namespace survey
