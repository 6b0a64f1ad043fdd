#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "core/errors.h"
#include "core/random_ints.h"
#include "scan/profile_file.h"
#include "survey/form_view.h"
#include "survey/survey_constants.h"
#include "survey/survey_state.h"

namespace survey {

/// A profile that cannot be laid out from the entries: a depth range of 0 or below, or a site coordinate
/// that is not finite or too large to step by one degree.
class ProfileLayoutError : public InputError {
public:
    using InputError::InputError;
};

/// Where the profile's cells lie: the surface line and the depth rows (metres), each divided in
/// `divisions` parts, the source depths, and the site whose coordinate lists are laid out around it.
struct ProfileGrid {
    std::int64_t surfaceStart = surfaceLineStart;
    double surfaceEnd = surfaceLineEnd; // never reached itself
    std::int64_t shallowestDepth = survey::shallowestDepth;
    std::int64_t depthRange = 0;
    std::int64_t divisions = gridDivisions;
    SourceDepths sources;
    double latitude = 0; // decimal degrees
    double longitude = 0;
};

/// The upper ends, in ohm-metres, of the draws for source band cells and for deep cells.
struct ValueRange {
    std::int64_t bandHighest = bandValueHighest;
    std::int64_t deepHighest = deepValueHighest;
};

/// The grid of a scan: the fixed surface line and divisions with the record's depth range, source depths
/// and site.
ProfileGrid profileGrid(const SurveyState& state);

/// The depth step: reads the Depth Range entry again as a whole number into `depthRange` (an empty or
/// non-integer entry throws NumberEntryError before any draw, leaving the depth range and the sources as
/// they were), draws k1 in [45, 60], k2 in [70, 80] and k3 in [90, 98] in that order, stores
/// source n = depthRange * (k_n / 100.0), then runs `unitCheck` and returns when it returns.
void runDepthStep(SurveyState& state, const FormView& form, RandomInts& random,
                  const std::function<void()>& unitCheck);

/// Synthesises the resistivity profile: prints the latitude list, the longitude list, the surface
/// positions and the depths to `out` (one bracketed line each), writes one row per grid cell
/// (horizontal, vertical, Res, Latitude, Longitude) through `profileRows` in row-major order and
/// closes it. Values are drawn from `random` only for cells that take a new value, in cell order.
/// Throws ProfileLayoutError before any output when a grid axis or coordinate list cannot be laid out
/// (depth range 0, a site coordinate that is not finite or too large to step by one degree), and at the
/// first cell with no coordinate entry (a negative depth range). On success the data file is complete and in
/// place; on any failure the rows are dropped and an earlier data file of that name stays as it was.
void synthesiseProfile(const ProfileGrid& grid, const ValueRange& values, CsvRowWriter& profileRows,
                       RandomInts& random, std::ostream& out);

} // namespace survey
