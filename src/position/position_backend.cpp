/*
 * Builds the position source in this process from the settings: an NMEA reader when its address is
 * set, else gpsd where that is compiled in.
 */
#include "position_backend.h"

#include "position/nmea_position_source.h"
#if SURVEY_GPSD
#include "position/gpsd_position_source.h"
#endif

namespace survey {

std::unique_ptr<PositionSource> makePositionSource(const Settings& settings) {
    if (settings.gnssNmea)
        return std::make_unique<NmeaPositionSource>(
            parseNmeaAddress(*settings.gnssNmea, settings.gnssNmeaBaud), fixRule(settings));
#if SURVEY_GPSD
    // Both sources take their rule from fixRule, so switching receivers does not change which
    // fixes count as good.
    return std::make_unique<GpsdPositionSource>(parseGpsdAddress(settings.gnssGpsd), fixRule(settings));
#else
    throw PositionError(
        "No GNSS receiver found: none is configured; set gnss/nmea to its serial port (COM3) or "
        "to tcp://host:port in " +
        settingsFileText(settings));
#endif
}

} // namespace survey
