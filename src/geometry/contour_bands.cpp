/*
 * Cuts the triangles of a mesh into the pieces that fall in each value band. filledBands attaches
 * the point values to a triangle's corners, then clips the triangle at each band's lower level and
 * the remainder at its upper level. Pieces that still have an area are stripped of their values
 * and stored under their band.
 */
#include "contour_bands.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace survey {

namespace {

// A polygon vertex with its interpolated value.
struct ValuedPoint {
    Point2 at;
    double value;
};

using ValuedPolygon = std::vector<ValuedPoint>;

// Called for an edge whose ends lie on different sides of the level, so the divisor is not zero.
// From value 2 to value 6 with level 3, t is 0.25. The new vertex takes the level itself, so later
// comparisons see no rounding error.
ValuedPoint between(const ValuedPoint& a, const ValuedPoint& b, double level) {
    const double t = (level - a.value) / (b.value - a.value);
    return {{a.at.u + t * (b.at.u - a.at.u), a.at.v + t * (b.at.v - a.at.v)}, level};
}

// One clipping step against a level: keeps the part of the polygon where `inside(value)` holds. Crossing
// points are placed where the interpolated value equals the level.
template <typename Inside> ValuedPolygon clip(const ValuedPolygon& polygon, double level, Inside inside) {
    ValuedPolygon kept;
    // Corner values 1, 3, 5 kept where v > 2 give four vertices in order: the crossing on edge
    // 1-3, corner 3, corner 5, and the crossing on edge 5-1.
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ValuedPoint& current = polygon[i];
        const ValuedPoint& next = polygon[(i + 1) % polygon.size()];
        const bool currentIn = inside(current.value);
        if (currentIn)
            kept.push_back(current);
        if (currentIn != inside(next.value))
            kept.push_back(between(current, next, level));
    }
    return kept;
}

Polygon positions(const ValuedPolygon& polygon) {
    Polygon result;
    result.reserve(polygon.size());
    for (const auto& p : polygon)
        result.push_back(p.at);
    return result;
}

} // namespace

double polygonArea(const Polygon& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[(i + 1) % polygon.size()];
        // Shoelace sum: the cross products over the closed outline add up to twice the signed
        // area.
        twice += a.u * b.v - b.u * a.v;
    }
    return std::abs(twice) / 2;
}

std::vector<std::vector<Polygon>> filledBands(const Triangulation& mesh, std::span<const double> values,
                                              std::span<const double> levels) {
    if (values.size() != mesh.points.size())
        throw std::invalid_argument("filled contours: " + std::to_string(values.size()) + " values for " +
                                    std::to_string(mesh.points.size()) + " points");
    if (levels.size() < 2)
        throw std::invalid_argument("filled contours need at least two levels");
    std::vector<std::vector<Polygon>> bands(levels.size() - 1);
    for (const auto& tri : mesh.triangles) {
        ValuedPolygon triangle;
        for (const int i : tri) {
            const auto index = static_cast<std::size_t>(i);
            triangle.push_back({mesh.points[index], values[index]});
        }
        for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
            const double lower = levels[k];
            const double upper = levels[k + 1];
            const bool lowest = k == 0;
            // The strict test above the lowest band puts a triangle lying wholly on an inner level
            // into one band instead of two.
            ValuedPolygon piece =
                clip(triangle, lower, [&](double v) { return lowest ? v >= lower : v > lower; });
            if (piece.size() < 3)
                continue;
            piece = clip(piece, upper, [&](double v) { return v <= upper; });
            if (piece.size() < 3)
                continue;
            // A corner exactly on a level can produce coinciding vertices, so three vertices do
            // not guarantee an area.
            Polygon region = positions(piece);
            if (polygonArea(region) > 0)
                bands[k].push_back(std::move(region));
        }
    }
    return bands;
}

} // namespace survey
