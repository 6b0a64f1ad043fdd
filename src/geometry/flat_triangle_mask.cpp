/*
 * Finds thin triangles along the edge of a mesh and removes them. flatTriangleMask measures each
 * triangle's shape once, looks up which triangles share an edge, and then masks from the border
 * inward. applyMask matches the flags to triangles by position, so it needs the mesh they were
 * computed from.
 */
#include "flat_triangle_mask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

namespace survey {

namespace {

double distance(const Point2& a, const Point2& b) {
    return std::hypot(a.u - b.u, a.v - b.v);
}

using Edge = std::pair<int, int>;

// Puts the smaller index first, so that two triangles sharing an edge find the same map entry even
// when they run along it in opposite directions.
Edge edgeKey(int a, int b) {
    return a < b ? Edge{a, b} : Edge{b, a};
}

// For each triangle and each of its edges, the index of the triangle across that edge, or -1.
std::vector<std::array<int, 3>> neighbours(const Triangulation& mesh) {
    std::map<Edge, std::vector<int>> owners;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        for (std::size_t e = 0; e < 3; ++e)
            owners[edgeKey(tri[e], tri[(e + 1) % 3])].push_back(static_cast<int>(t));
    }
    // Entry e belongs to the edge from corner e to corner (e + 1) % 3, and stays -1 when no other
    // triangle owns that edge.
    std::vector<std::array<int, 3>> result(mesh.triangles.size(), {-1, -1, -1});
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        for (std::size_t e = 0; e < 3; ++e)
            for (const int other : owners[edgeKey(tri[e], tri[(e + 1) % 3])])
                if (other != static_cast<int>(t))
                    result[t][e] = other;
    }
    return result;
}

} // namespace

double circleRatio(const Point2& a, const Point2& b, const Point2& c) {
    const double ab = distance(a, b);
    const double bc = distance(b, c);
    const double ca = distance(c, a);
    const double area = std::abs(doubleSignedArea(a, b, c)) / 2;
    // A collapsed triangle would otherwise lead to a division by zero below.
    if (area == 0 || ab == 0 || bc == 0 || ca == 0)
        return 0;
    // For sides 3, 4 and 5 the area is 6, the inner radius 12 / 12 = 1, the outer radius 60 / 24 =
    // 2.5, and the ratio 0.4.
    const double inRadius = 2 * area / (ab + bc + ca);
    const double circumRadius = ab * bc * ca / (4 * area);
    return inRadius / circumRadius;
}

std::vector<double> rescaledCircleRatios(const Triangulation& mesh) {
    double minU = std::numeric_limits<double>::infinity();
    double maxU = -minU;
    double minV = minU;
    double maxV = -minU;
    // Points that no triangle uses do not affect the spans. The checked at() here covers the same
    // indices that the lambda below reads unchecked.
    for (const auto& tri : mesh.triangles)
        for (const int i : tri) {
            const auto& p = mesh.points.at(static_cast<std::size_t>(i));
            minU = std::min(minU, p.u);
            maxU = std::max(maxU, p.u);
            minV = std::min(minV, p.v);
            maxV = std::max(maxV, p.v);
        }
    const double spanU = maxU - minU;
    const double spanV = maxV - minV;
    // The minimum need not be subtracted, since a shift changes no side length. An axis with zero
    // span is left unscaled.
    const auto rescaled = [&](int i) {
        const auto& p = mesh.points[static_cast<std::size_t>(i)];
        return Point2{spanU > 0 ? p.u / spanU : p.u, spanV > 0 ? p.v / spanV : p.v};
    };
    std::vector<double> ratios;
    ratios.reserve(mesh.triangles.size());
    for (const auto& tri : mesh.triangles)
        ratios.push_back(circleRatio(rescaled(tri[0]), rescaled(tri[1]), rescaled(tri[2])));
    return ratios;
}

std::vector<bool> flatTriangleMask(const Triangulation& mesh, double minCircleRatio) {
    const auto ratios = rescaledCircleRatios(mesh);
    const auto across = neighbours(mesh);
    std::vector<bool> masked(mesh.triangles.size(), false);
    // A masked neighbour counts as missing, which is how the border moves inward from one pass to
    // the next.
    const auto onBorder = [&](std::size_t t) {
        return std::any_of(across[t].begin(), across[t].end(),
                           [&](int other) { return other < 0 || masked[static_cast<std::size_t>(other)]; });
    };
    for (;;) {
        // Triangles are collected first and masked after the scan, so a whole pass is judged
        // against the same border. A pass that finds some masks at least one more triangle, so the
        // loop must end.
        std::vector<std::size_t> peel;
        for (std::size_t t = 0; t < masked.size(); ++t)
            if (!masked[t] && ratios[t] < minCircleRatio && onBorder(t))
                peel.push_back(t);
        if (peel.empty())
            return masked;
        for (const std::size_t t : peel)
            masked[t] = true;
    }
}

Triangulation applyMask(const Triangulation& mesh, const std::vector<bool>& mask) {
    if (mask.size() != mesh.triangles.size())
        throw std::invalid_argument("mask size differs from the number of triangles");
    // All points are copied, so the corner indices of the kept triangles remain valid.
    Triangulation kept{mesh.points, {}};
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        if (!mask[t])
            kept.triangles.push_back(mesh.triangles[t]);
    return kept;
}

} // namespace survey
