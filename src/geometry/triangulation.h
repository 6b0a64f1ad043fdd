#pragma once

#include <array>
#include <span>
#include <vector>

namespace survey {

/// A point of the plane.
struct Point2 {
    double u = 0;
    double v = 0;
};

/// A triangle mesh over a set of points: each triangle holds three indices into `points`, counter-clockwise.
struct Triangulation {
    std::vector<Point2> points;
    std::vector<std::array<int, 3>> triangles;
};

/// The Delaunay triangulation of the points (u[i], v[i]) with each axis scaled to the same span, so that
/// neither axis drowns the other in rounding; for points on a rectangular grid that is a Delaunay
/// triangulation of the points themselves. `u` and `v` have the same length.
/// Throws std::invalid_argument for fewer than three distinct points or for points that all lie on one line,
/// and std::runtime_error with the triangulator's own message for any other failure.
Triangulation delaunay(std::span<const double> u, std::span<const double> v);

/// Twice the signed area of the triangle (a, b, c): positive when counter-clockwise.
double doubleSignedArea(const Point2& a, const Point2& b, const Point2& c);

} // namespace survey
