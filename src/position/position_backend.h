#pragma once

#include <memory>

#include "core/settings.h"
#include "position/position_source.h"

namespace survey {

/// The configured position source: the NMEA sentences at gnss/nmea when it is set, otherwise gpsd at
/// gnss/gpsd (where the build has gpsd's client), waiting at most gnss/wait_s for a fix whose horizontal
/// error is within gnss/max_error_m. Throws PositionError for an address of the wrong form, and when the
/// build has no gpsd client and gnss/nmea is not set.
std::unique_ptr<PositionSource> makePositionSource(const Settings& settings);

} // namespace survey
