#pragma once

#include <string>

#include "core/host_port.h"

namespace survey {

/// Where a GNSS receiver's NMEA sentences come from: a TCP stream (a phone app, gpsd's raw port) or a
/// serial port (the COM port of a USB or Bluetooth receiver, or a device such as /dev/ttyACM0).
struct NmeaAddress {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Serial;
    HostPort endpoint; ///< for Tcp: the host and its port
    std::string port;  ///< for Serial: the port's name, "COM3" or "/dev/ttyACM0"
    int baud = 4800;   ///< for Serial: bits per second
    /// "tcp://host:port", or "COM3 at 4800 baud".
    std::string text() const;
};

/// Reads gnss/nmea: `tcp://host:port` (the port is required) or the name of a serial port. `baud` is
/// gnss/nmea_baud. Throws PositionError naming gnss/nmea for an empty text or a TCP address that is not
/// host:port.
NmeaAddress parseNmeaAddress(const std::string& text, int baud);

} // namespace survey
