#pragma once

#include <cstdint>
#include <vector>

#include "geometry/contour_bands.h"
#include "geometry/profile_data.h"

namespace survey {

/// The surface step of the grid: (end - start) / divisions.
double surfaceStep(double start, double end, std::int64_t divisions);

/// The middle of the surface line: (end + start) / 2.
double surfaceMiddle(double start, double end);

/// True when the surface position lies strictly inside middle - 1.2 step .. middle + 1.2 step.
bool inCentreBand(double x, double middle, double step);

/// The line series: (depth, Res) of every row whose surface position lies in the centre band, in file order.
std::vector<Point2> lineSeries(const ProfileData& data, double middle, double step);

} // namespace survey
