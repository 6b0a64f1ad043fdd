#pragma once

#include "position/fix_rule.h"
#include "position/nmea_address.h"
#include "position/position_source.h"

namespace survey {

/// The site position from NMEA sentences that a receiver sends over a serial port or a TCP stream, read
/// with Qt Positioning's NMEA reader. Each fix is held to the same rule as gpsd's, its age counted from
/// its arrival. Serial ports are read with Qt Serial Port; a Windows build without it reads its COM ports
/// through the Win32 API, and another build without it refuses a serial gnss/nmea with that reason.
class NmeaPositionSource final : public PositionSource {
public:
    NmeaPositionSource(NmeaAddress address, FixRule rule);

    SiteFix waitForFix(std::stop_token stop) override;
    std::string description() const override;
    std::chrono::milliseconds waitLimit() const override { return rule_.wait; }

private:
    NmeaAddress address_;
    FixRule rule_;
};

} // namespace survey
