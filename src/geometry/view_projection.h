#pragma once

#include <array>

namespace survey {

/// A point in 3-D box coordinates.
struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

/// Orthographic view of a 3-D box from an elevation above its x-y plane and an azimuth about its z axis
/// (both in degrees; azimuth 0 looks from +x towards the origin, positive azimuths turn the viewer
/// counter-clockwise seen from above).
class ViewProjection {
public:
    ViewProjection(double elevationDegrees, double azimuthDegrees);
    /// Screen position of p: x to the right, y upward.
    std::array<double, 2> screen(const Point3& p) const;
    /// Distance towards the viewer along the line of sight: larger is nearer.
    double nearness(const Point3& p) const;
    /// The direction from the box towards the viewer.
    const Point3& eye() const { return eye_; }

private:
    Point3 right_;
    Point3 up_;
    Point3 eye_;
};

} // namespace survey
