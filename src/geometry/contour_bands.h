#pragma once

#include <span>
#include <vector>

#include "geometry/triangulation.h"

namespace survey {

/// A polygon of the plane, its vertices in order.
using Polygon = std::vector<Point2>;

/// The filled-contour regions of a value per point over a mesh, under linear interpolation across each
/// triangle. With levels L0 < ... < Ln, band k (0 <= k < n) holds the values v with Lk < v <= Lk+1, band 0
/// also v = L0. Values outside [L0, Ln] belong to no band.
/// Result: for each band, one polygon per triangle that the band touches. Throws std::invalid_argument when
/// the value count differs from the point count or when fewer than two levels are given.
std::vector<std::vector<Polygon>> filledBands(const Triangulation& mesh, std::span<const double> values,
                                              std::span<const double> levels);

/// The area of a simple polygon (positive whatever its orientation).
double polygonArea(const Polygon& polygon);

} // namespace survey
