#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "core/errors.h"
#include "core/random_ints.h"
#include "scan/profile_file.h"
#include "survey/form_view.h"
#include "survey/survey_state.h"

namespace survey {

/// A profile that cannot be laid out from the entries: a depth range of 0 or below, or a site coordinate
/// that is not finite or too large to step by one degree.
class ProfileLayoutError : public InputError {
public:
    using InputError::InputError;
};

/// The depth step: reads the Depth Range entry again as a whole number into `maY` (an empty or non-integer
/// entry throws NumberEntryError before any draw, leaving `maY` and the sources as they were), draws
/// k1 in [45, 60], k2 in [70, 80] and k3 in [90, 98] in that order, stores source_n = maY * (k_n / 100.0),
/// then runs `unitCheck` and returns when it returns.
void ConnectUnit3D(SurveyState& state, const FormView& form, RandomInts& random,
                   const std::function<void()>& unitCheck);

/// Synthesises the resistivity profile: prints the latitude list, the longitude list, the surface
/// positions and the depths to `out` (one bracketed line each), writes one row per grid cell
/// (horizontal, vertical, Res, Latitude, Longitude) through `employee_writer` in row-major order and
/// closes it. Values are drawn from `random` only for cells that take a new value, in cell order.
/// Throws ProfileLayoutError before any output when a grid axis or coordinate list cannot be laid out
/// (depth range 0, a site coordinate that is not finite or too large to step by one degree), and at the
/// first cell with no coordinate entry (a negative depth range). On success the data file is complete and in
/// place; on any failure the rows are dropped and an earlier data file of that name stays as it was.
void SourceWrite(std::int64_t miX, double maX, std::int64_t miY, std::int64_t maY, std::int64_t divi,
                 double source1, double source2, double source3, std::int64_t miRand, std::int64_t maRand,
                 double lat, double lon, CsvRowWriter& employee_writer, RandomInts& random,
                 std::ostream& out);

} // namespace survey
