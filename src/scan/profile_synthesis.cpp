/*
 * Fills a profile data file with values drawn from a random source, not read from the unit.
 * runDepthStep comes first: it stores the depth range and three drawn source depths in the survey
 * state, from which profileGrid builds the grid. synthesiseProfile then lays out the axes, prints
 * them and writes one row for each pair of depth and surface position. Changing the order of the
 * draws changes the output for a given random sequence.
 */
#include "profile_synthesis.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/decimal_text.h"
#include "scan/stepped_sequence.h"
#include "survey/intake.h"

namespace survey {

namespace {

// `k` is a percentage of the range: a range of 300 with k = 45 gives a depth of 135.
double sourceDepth(std::int64_t depthRange, std::int64_t k) {
    // The quotient is rounded on its own before the product; the last digits in the file depend on it.
    const double fraction = static_cast<double>(k) / 100.0;
    return static_cast<double>(depthRange) * fraction;
}

/// Surface positions, depths and the coordinate lists of one profile, laid out.
struct GridAxes {
    // Step and middle are kept beside the positions because writeRows uses them to find the cells
    // around the centre.
    double surfaceStep = 0;
    double surfaceMiddle = 0;
    std::vector<double> surface;
    std::vector<double> depths;
    // Latitudes are indexed by surface column and longitudes by depth row.
    std::vector<double> latitudes;
    std::vector<double> longitudes;
};

/// The stepped sequence, with a failure that names what was being laid out.
std::vector<double> layOut(const std::string& what, double start, double stop, double step) {
    try {
        return steppedSequence(start, stop, step);
    } catch (const std::invalid_argument& failure) {
        throw ProfileLayoutError("cannot lay out the " + what + ": " + failure.what());
    }
}

// Covers one degree either side of the centre: centre 20 with 10 divisions runs from 19 towards 21
// in steps of 0.2.
std::vector<double> coordinateList(const std::string& what, double centre, std::int64_t divisions) {
    const double low = centre - 1;
    const double high = centre + 1;
    return layOut(what + " list around " + decimalText(centre), low, high,
                  (high - low) / static_cast<double>(divisions));
}

GridAxes layOutAxes(const ProfileGrid& grid) {
    const double start = static_cast<double>(grid.surfaceStart);
    const double parts = static_cast<double>(grid.divisions);
    GridAxes axes;
    axes.surfaceStep = (grid.surfaceEnd - start) / parts;
    axes.surfaceMiddle = (grid.surfaceEnd + start) / 2;
    // The step is a share of the full depth range, although the depths start at shallowestDepth:
    // range 100 with 10 divisions gives steps of 10 from that start.
    const double depthStep = static_cast<double>(grid.depthRange) / parts;
    axes.surface = layOut("surface positions", start, grid.surfaceEnd, axes.surfaceStep);
    axes.depths =
        layOut("depths for depth range " + std::to_string(grid.depthRange),
               static_cast<double>(grid.shallowestDepth), static_cast<double>(grid.depthRange), depthStep);
    axes.latitudes = coordinateList("latitude", grid.latitude, grid.divisions);
    axes.longitudes = coordinateList("longitude", grid.longitude, grid.divisions);
    return axes;
}

enum class RowClass { band, shallow, deep };

// Bands are tested first and exclude both edges. With range 100 and a first source at 50, depth 55
// is in the band, while 50 and 60 are not. Outside the bands, depths under 20 are shallow and 20
// itself is deep. The third source depth forms no band.
RowClass rowClass(double depth, double depthRange, const SourceDepths& sources) {
    const double bandWidth = depthRange * 0.1;
    const bool band1 = sources.first < depth && depth < sources.first + bandWidth;
    const bool band2 = sources.second < depth && depth < sources.second + bandWidth;
    if (band1 || band2)
        return RowClass::band;
    return depth < depthRange * 0.2 ? RowClass::shallow : RowClass::deep;
}

// The coordinate lists are laid out separately from the positions and depths, so their lengths may
// differ. A missing entry raises an error instead of an out-of-range read.
void checkCoordinates(const GridAxes& axes, std::size_t i, std::size_t j) {
    if (i >= axes.latitudes.size())
        throw ProfileLayoutError("profile cell at column " + std::to_string(i) + " has no latitude entry (" +
                                 std::to_string(axes.latitudes.size()) + " latitudes)");
    if (j >= axes.longitudes.size())
        throw ProfileLayoutError("profile cell at depth row " + std::to_string(j) +
                                 " has no longitude entry (" + std::to_string(axes.longitudes.size()) +
                                 " longitudes)");
}

void writeRows(const ProfileGrid& grid, const GridAxes& axes, const ValueRange& values,
               CsvRowWriter& profileRows, RandomInts& random) {
    const double depthRange = static_cast<double>(grid.depthRange);
    // Declared outside both loops on purpose of the band rows: cells there that draw nothing
    // repeat the previous value, possibly one from the row above. The 200 shows only if such a
    // cell comes before the first draw.
    std::int64_t value = 200;
    for (std::size_t j = 0; j < axes.depths.size(); ++j) {
        const RowClass kind = rowClass(axes.depths[j], depthRange, grid.sources);
        for (std::size_t i = 0; i < axes.surface.size(); ++i) {
            const double position = axes.surface[i];
            // Takes in positions up to one step from the middle, ends included: for 0 to 100 in
            // steps of 10 these are 40, 50 and 60.
            const bool middle = axes.surfaceMiddle - axes.surfaceStep <= position &&
                                position <= axes.surfaceMiddle + axes.surfaceStep;
            if (kind == RowClass::band) {
                if (middle)
                    value = random.draw(1, values.bandHighest);
            } else if (kind == RowClass::shallow) {
                value = random.draw(200, 500);
            } else {
                value = random.draw(300, values.deepHighest);
            }
            checkCoordinates(axes, i, j);
            profileRows.writeRow({decimalText(position), decimalText(axes.depths[j]), std::to_string(value),
                                  decimalText(axes.latitudes[i]), decimalText(axes.longitudes[j])});
        }
    }
}

} // namespace

// Copies what the survey state knows; the remaining grid fields stay as ProfileGrid initialises
// them.
ProfileGrid profileGrid(const SurveyState& state) {
    ProfileGrid grid;
    grid.depthRange = state.depthRange;
    grid.sources = state.sourceDepths;
    grid.latitude = state.latitude;
    grid.longitude = state.longitude;
    return grid;
}

void runDepthStep(SurveyState& state, const FormView& form, RandomInts& random,
                  const std::function<void()>& unitCheck) {
    state.depthRange = readDepthRange(form.entryText(Entry::depthRange));
    // The depth range must be stored first, since each source depth is a percentage of it. The
    // first source lies at 60 percent at most and a band is 10 percent wide, so for a positive
    // range it ends by 70 percent, where the second may start.
    state.sourceDepths.first = sourceDepth(state.depthRange, random.draw(45, 60));
    state.sourceDepths.second = sourceDepth(state.depthRange, random.draw(70, 80));
    state.sourceDepths.third = sourceDepth(state.depthRange, random.draw(90, 98));
    // Runs after the state is filled, so if the check throws, the new depth range and source
    // depths remain stored.
    unitCheck();
}

void synthesiseProfile(const ProfileGrid& grid, const ValueRange& values, CsvRowWriter& profileRows,
                       RandomInts& random, std::ostream& out) {
    try {
        const GridAxes axes = layOutAxes(grid);
        // The axes are printed before any row is written, so they stay on `out` even if a later
        // row fails.
        out << decimalList(axes.latitudes) << '\n'
            << decimalList(axes.longitudes) << '\n'
            << decimalList(axes.surface) << '\n'
            << decimalList(axes.depths) << '\n';
        writeRows(grid, axes, values, profileRows, random);
    } catch (...) {
        // A failure in layout, printing or writing drops the rows, leaving an earlier data file
        // untouched, and the caller still gets the original exception.
        profileRows.discard();
        throw;
    }
    // Reached only when every row was written; this is what puts the file in place.
    profileRows.close();
}

} // namespace survey
