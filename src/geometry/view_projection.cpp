/*
 * Projects points by dot products with three perpendicular unit vectors, derived once from the two
 * angles in the constructor.
 */
#include "view_projection.h"

#include <cmath>
#include <numbers>

namespace survey {

namespace {

double dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

ViewProjection::ViewProjection(double elevationDegrees, double azimuthDegrees) {
    const double el = elevationDegrees * std::numbers::pi / 180;
    const double az = azimuthDegrees * std::numbers::pi / 180;
    // With both angles zero, eye_ is (1, 0, 0), right_ is (0, 1, 0) and up_ is (0, 0, 1).
    eye_ = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    right_ = {-std::sin(az), std::cos(az), 0};
    up_ = {-std::sin(el) * std::cos(az), -std::sin(el) * std::sin(az), std::cos(el)};
}

std::array<double, 2> ViewProjection::screen(const Point3& p) const {
    return {dot(p, right_), dot(p, up_)};
}

double ViewProjection::nearness(const Point3& p) const {
    return dot(p, eye_);
}

} // namespace survey
