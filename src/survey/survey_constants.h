#pragma once

#include <cstdint>

namespace survey {

/// The unit of lengths on the map axes: metres.
inline constexpr const char* lengthUnit = "m";

/// The surface line, in metres: the first surface position and the end, which is never reached itself.
inline constexpr std::int64_t surfaceLineStart = 1;
inline constexpr double surfaceLineEnd = 7.4;

/// The first depth of the profile, in metres.
inline constexpr std::int64_t shallowestDepth = 1;

/// How many parts the surface line, the depth range and the site coordinate lists are each divided in.
inline constexpr std::int64_t gridDivisions = 15;

/// The upper ends, in ohm-metres, of the draws for a source band cell and for a deep cell.
inline constexpr std::int64_t bandValueHighest = 200;
inline constexpr std::int64_t deepValueHighest = 1000;

/// The surface type printed in the report.
inline constexpr const char* surfaceType = "Level Ground";

/// How many contour levels the maps draw.
inline constexpr std::int64_t contourLevelCount = 12;

/// The colour map of the depth figure and the 3-D figure, and that of the lat-long figure.
inline constexpr const char* depthColourScheme = "spring";
inline constexpr const char* siteColourScheme = "autumn";

} // namespace survey
