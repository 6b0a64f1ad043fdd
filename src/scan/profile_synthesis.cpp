#include "profile_synthesis.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/decimal_text.h"
#include "scan/stepped_sequence.h"
#include "survey/intake.h"

namespace survey {

namespace {

double sourceDepth(std::int64_t maY, std::int64_t k) {
    // The quotient is rounded on its own before the product; the last digits in the file depend on it.
    const double fraction = static_cast<double>(k) / 100.0;
    return static_cast<double>(maY) * fraction;
}

/// Surface positions, depths and the coordinate lists of one profile.
struct ProfileGrid {
    double deltaX = 0;
    double mid = 0;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> lx;
    std::vector<double> gy;
};

/// The stepped sequence, with a failure that names what was being laid out.
std::vector<double> layOut(const std::string& what, double start, double stop, double step) {
    try {
        return steppedSequence(start, stop, step);
    } catch (const std::invalid_argument& failure) {
        throw ProfileLayoutError("cannot lay out the " + what + ": " + failure.what());
    }
}

std::vector<double> coordinateList(const std::string& what, double centre, std::int64_t divi) {
    const double low = centre - 1;
    const double high = centre + 1;
    return layOut(what + " list around " + decimalText(centre), low, high,
                  (high - low) / static_cast<double>(divi));
}

ProfileGrid layOutGrid(std::int64_t miX, double maX, std::int64_t miY, std::int64_t maY, std::int64_t divi,
                       double lat, double lon) {
    const double start = static_cast<double>(miX);
    const double parts = static_cast<double>(divi);
    ProfileGrid grid;
    grid.deltaX = (maX - start) / parts;
    grid.mid = (maX + start) / 2;
    const double deltaY = static_cast<double>(maY) / parts;
    grid.x = layOut("surface positions", start, maX, grid.deltaX);
    grid.y = layOut("depths for depth range " + std::to_string(maY), static_cast<double>(miY),
                    static_cast<double>(maY), deltaY);
    grid.lx = coordinateList("latitude", lat, divi);
    grid.gy = coordinateList("longitude", lon, divi);
    return grid;
}

enum class RowClass { band, shallow, deep };

RowClass rowClass(double depth, double maY, double source1, double source2) {
    const double bandWidth = maY * 0.1;
    const bool band1 = source1 < depth && depth < source1 + bandWidth;
    const bool band2 = source2 < depth && depth < source2 + bandWidth;
    if (band1 || band2)
        return RowClass::band;
    return depth < maY * 0.2 ? RowClass::shallow : RowClass::deep;
}

void checkCoordinates(const ProfileGrid& grid, std::size_t i, std::size_t j) {
    if (i >= grid.lx.size())
        throw ProfileLayoutError("profile cell at column " + std::to_string(i) + " has no latitude entry (" +
                                 std::to_string(grid.lx.size()) + " latitudes)");
    if (j >= grid.gy.size())
        throw ProfileLayoutError("profile cell at depth row " + std::to_string(j) +
                                 " has no longitude entry (" + std::to_string(grid.gy.size()) +
                                 " longitudes)");
}

void writeRows(const ProfileGrid& grid, std::int64_t maY, double source1, double source2, std::int64_t miRand,
               std::int64_t maRand, CsvRowWriter& employee_writer, RandomInts& random) {
    const double depthRange = static_cast<double>(maY);
    std::int64_t D = 200;
    for (std::size_t j = 0; j < grid.y.size(); ++j) {
        const RowClass kind = rowClass(grid.y[j], depthRange, source1, source2);
        for (std::size_t i = 0; i < grid.x.size(); ++i) {
            const bool middle = grid.mid - grid.deltaX <= grid.x[i] && grid.x[i] <= grid.mid + grid.deltaX;
            if (kind == RowClass::band) {
                if (middle)
                    D = random.draw(1, miRand);
            } else if (kind == RowClass::shallow) {
                D = random.draw(200, 500);
            } else {
                D = random.draw(300, maRand);
            }
            checkCoordinates(grid, i, j);
            employee_writer.writeRow({decimalText(grid.x[i]), decimalText(grid.y[j]), std::to_string(D),
                                      decimalText(grid.lx[i]), decimalText(grid.gy[j])});
        }
    }
}

} // namespace

void ConnectUnit3D(SurveyState& state, const FormView& form, RandomInts& random,
                   const std::function<void()>& unitCheck) {
    state.maY = readDepthRange(form.entryText(Entry::sem_field));
    state.source1 = sourceDepth(state.maY, random.draw(45, 60));
    state.source2 = sourceDepth(state.maY, random.draw(70, 80));
    state.source3 = sourceDepth(state.maY, random.draw(90, 98));
    unitCheck();
}

void SourceWrite(std::int64_t miX, double maX, std::int64_t miY, std::int64_t maY, std::int64_t divi,
                 double source1, double source2, double source3, std::int64_t miRand, std::int64_t maRand,
                 double lat, double lon, CsvRowWriter& employee_writer, RandomInts& random,
                 std::ostream& out) {
    (void)source3; // shapes the report only, not the profile values
    try {
        const ProfileGrid grid = layOutGrid(miX, maX, miY, maY, divi, lat, lon);
        out << decimalList(grid.lx) << '\n'
            << decimalList(grid.gy) << '\n'
            << decimalList(grid.x) << '\n'
            << decimalList(grid.y) << '\n';
        writeRows(grid, maY, source1, source2, miRand, maRand, employee_writer, random);
    } catch (...) {
        employee_writer.discard();
        throw;
    }
    employee_writer.close();
}

} // namespace survey
