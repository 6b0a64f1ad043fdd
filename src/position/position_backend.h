#pragma once

#include <memory>

#include "core/settings.h"
#include "position/position_source.h"

namespace survey {

/// The configured position source: gpsd at gnss/gpsd, waiting at most gnss/wait_s for a fix whose horizontal
/// error is within gnss/max_error_m. Throws PositionError for a gnss/gpsd that is not host[:port].
std::unique_ptr<PositionSource> makePositionSource(const Settings& settings);

} // namespace survey
