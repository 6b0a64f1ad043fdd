#include "triangulation.h"

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/text_capture.h"

namespace survey {

namespace {

// Everything between setjmp and longjmp stays plain C: no object with a destructor may be alive across the
// jump that qhull takes on an error.
struct QhullRun {
    qhT qh;
    FILE* errorFile = nullptr;
};

int runQhull(QhullRun* run, int count, coordT* coordinates) {
    char options[] = "qhull d Qt Qbb Qc Qz";
    int code = qh_new_qhull(&run->qh, 2, count, coordinates, False, options, nullptr, run->errorFile);
    if (code != 0)
        return code;
    run->qh.NOerrexit = False;
    code = setjmp(run->qh.errexit);
    if (code == 0)
        qh_triangulate(&run->qh);
    run->qh.NOerrexit = True;
    return code;
}

void freeQhull(QhullRun* run) {
    int curlong = 0;
    int totlong = 0;
    qh_freeqhull(&run->qh, !qh_ALL);
    qh_memfreeshort(&run->qh, &curlong, &totlong);
}

std::string firstLine(std::string line) {
    const auto end = line.find('\n');
    if (end != std::string::npos)
        line.erase(end);
    return line.empty() ? std::string("unknown error") : line;
}

void checkInput(std::span<const double> u, std::span<const double> v) {
    if (u.size() != v.size())
        throw std::invalid_argument("triangulation: the two coordinate series differ in length");
    for (std::size_t i = 0; i < u.size(); ++i)
        if (!std::isfinite(u[i]) || !std::isfinite(v[i]))
            throw std::invalid_argument("triangulation: point " + std::to_string(i) + " is not finite");
    std::vector<std::pair<double, double>> distinct;
    for (std::size_t i = 0; i < u.size(); ++i)
        distinct.emplace_back(u[i], v[i]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < 3)
        throw std::invalid_argument("triangulation needs at least three distinct points, got " +
                                    std::to_string(distinct.size()));
    const auto [u0, v0] = distinct.front();
    const auto [u1, v1] = distinct.back();
    // Init-captures: clang before 16 cannot capture structured bindings themselves.
    const auto onLine = [u0 = u0, v0 = v0, du = u1 - u0, dv = v1 - v0](const auto& p) {
        return du * (p.second - v0) - dv * (p.first - u0) == 0.0;
    };
    const bool collinear = std::all_of(distinct.begin(), distinct.end(), onLine);
    if (collinear)
        throw std::invalid_argument("triangulation: all points lie on one line");
}

std::vector<std::array<int, 3>> collectTriangles(qhT* qh, const std::vector<Point2>& points) {
    std::vector<std::array<int, 3>> triangles;
    facetT* facet = nullptr;
    FORALLfacets {
        if (facet->upperdelaunay)
            continue;
        std::array<int, 3> corners{};
        int n = 0;
        vertexT* vertex = nullptr;
        vertexT** vertexp = nullptr;
        FOREACHvertex_(facet->vertices) {
            if (n < 3)
                corners[static_cast<std::size_t>(n)] = qh_pointid(qh, vertex->point);
            ++n;
        }
        if (n != 3)
            continue;
        const auto& a = points[static_cast<std::size_t>(corners[0])];
        const auto& b = points[static_cast<std::size_t>(corners[1])];
        const auto& c = points[static_cast<std::size_t>(corners[2])];
        if (doubleSignedArea(a, b, c) < 0)
            std::swap(corners[1], corners[2]);
        triangles.push_back(corners);
    }
    return triangles;
}

} // namespace

double doubleSignedArea(const Point2& a, const Point2& b, const Point2& c) {
    return (b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v);
}

Triangulation delaunay(std::span<const double> u, std::span<const double> v) {
    checkInput(u, v);
    Triangulation result;
    result.points.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i)
        result.points.push_back({u[i], v[i]});

    // qhull works on each axis mapped onto [-0.5, 0.5]. Centring keeps its precision on grids with small
    // steps far from the origin; scaling keeps it when one axis spans far more than the other (a depth
    // range of 10^8 metres against a 6.4 m surface line), where the Delaunay test on the raw values loses
    // the short axis to rounding and gives a broken mesh. A rectangular grid is triangulated alike either
    // way.
    const auto [uLow, uHigh] = std::minmax_element(u.begin(), u.end());
    const auto [vLow, vHigh] = std::minmax_element(v.begin(), v.end());
    const auto unitSpan = [](double value, double low, double high) {
        // Halved first, so that no difference of finite values overflows.
        return (value / 2 - low / 2) / (high / 2 - low / 2) - 0.5;
    };
    std::vector<coordT> coordinates;
    coordinates.reserve(2 * u.size());
    for (const auto& p : result.points) {
        coordinates.push_back(unitSpan(p.u, *uLow, *uHigh));
        coordinates.push_back(unitSpan(p.v, *vLow, *vHigh));
    }

    TextCapture errors;
    QhullRun run;
    run.errorFile = errors.stream();
    qh_zero(&run.qh, run.errorFile);
    const int code = runQhull(&run, static_cast<int>(u.size()), coordinates.data());
    if (code == 0)
        result.triangles = collectTriangles(&run.qh, result.points);
    freeQhull(&run);
    const std::string message = firstLine(errors.text());
    if (code != 0)
        throw std::runtime_error("triangulation failed: " + message);
    if (result.triangles.empty())
        throw std::runtime_error("triangulation produced no triangles");
    return result;
}

} // namespace survey
