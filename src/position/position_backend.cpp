#include "position_backend.h"

#include "position/gpsd_position_source.h"

namespace survey {

std::unique_ptr<PositionSource> makePositionSource(const Settings& settings) {
    return std::make_unique<GpsdPositionSource>(parseGpsdAddress(settings.gnssGpsd), fixRule(settings));
}

} // namespace survey
