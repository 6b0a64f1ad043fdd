#pragma once

#include <cstdint>
#include <vector>

#include "geometry/contour_bands.h"
#include "geometry/profile_data.h"

namespace survey {

/// The surface step of the grid: (maX - miX) / divi.
double deltaXX(double miX, double maX, std::int64_t divi);

/// The middle of the surface line: (maX + miX) / 2.
double midX(double miX, double maX);

/// True when the surface position lies strictly inside midX - 1.2 deltaXX .. midX + 1.2 deltaXX.
bool inCentreBand(double x, double midX, double deltaXX);

/// The line series: (depth, Res) of every row whose surface position lies in the centre band, in file order.
std::vector<Point2> lineSeries(const ProfileData& data, double midX, double deltaXX);

} // namespace survey
