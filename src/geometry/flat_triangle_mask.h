#pragma once

#include <vector>

#include "geometry/triangulation.h"

namespace survey {

/// Inscribed-circle radius over circumscribed-circle radius of the triangle (a, b, c); 0 for zero area.
/// An equilateral triangle gives 0.5, the largest value.
double circleRatio(const Point2& a, const Point2& b, const Point2& c);

/// The circle ratio of every triangle, computed on coordinates rescaled so that the points the triangles
/// use span a unit square.
std::vector<double> rescaledCircleRatios(const Triangulation& mesh);

/// Peels flat triangles off the border of the mesh: pass after pass, every unmasked triangle with an edge
/// shared by no unmasked triangle and a rescaled circle ratio below `minCircleRatio` is masked, until a
/// pass masks nothing. Inner triangles are masked only when the peeling reaches them.
/// Returns one flag per triangle, true for a masked triangle.
std::vector<bool> flatTriangleMask(const Triangulation& mesh, double minCircleRatio);

/// The mesh without the masked triangles; the points stay as they are.
Triangulation applyMask(const Triangulation& mesh, const std::vector<bool>& mask);

} // namespace survey
