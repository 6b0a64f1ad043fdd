#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace survey {

enum class FixMode { TwoD, ThreeD };

/// A position fix of the GNSS receiver, as accepted for the site.
struct SiteFix {
    double latitude = 0;  // decimal degrees, north positive
    double longitude = 0; // decimal degrees, east positive
    FixMode mode = FixMode::TwoD;
    std::optional<double> horizontalErrorM;     // estimated horizontal error, when the receiver reports one
    std::optional<int> satellites;              // satellites used in the solution, when reported
    std::chrono::system_clock::time_point time; // GNSS time of the fix
    std::chrono::milliseconds clockAhead{0};    // this computer's clock less GNSS time when it came
};

/// When this computer's clock and GNSS time differ by more than a minute: "this computer's clock is 1 h 0 min
/// behind GNSS time" (or "ahead of"), to the nearest minute; otherwise no value.
std::optional<std::string> clockDifferenceText(std::chrono::milliseconds clockAhead);

/// A coordinate as the form's entries take it: rounded to 1e-7 degrees (about 1 cm) and written as the
/// shortest decimal text, which reads back to exactly the rounded value.
std::string coordinateText(double degrees);

/// The coordinate that coordinateText writes, as a number.
double roundedCoordinate(double degrees);

/// "2-D" or "3-D".
std::string modeText(FixMode mode);

/// One line for the operator: "12.918249, 80.194524 ±4 m, 9 satellites, 3-D"; the error and the satellites
/// are left out when the receiver does not report them.
std::string fixSummary(const SiteFix& fix);

/// fixSummary followed by " at " and the fix time, and by the clock difference when there is one:
/// "12.918249, 80.194524 ±4 m, 9 satellites, 3-D at 2026-12-16T08:02:38.000Z; this computer's clock is ...".
std::string fixReport(const SiteFix& fix);

/// The fix time in UTC, ISO 8601 with milliseconds: "2026-12-16T08:02:38.000Z".
std::string fixTimeText(std::chrono::system_clock::time_point time);

/// A whole number of seconds as "20", any other duration with its fraction: "2.5".
std::string secondsText(std::chrono::milliseconds duration);

} // namespace survey
