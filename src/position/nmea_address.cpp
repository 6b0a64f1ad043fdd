/*
 * Tells a TCP address from a serial port name by the scheme, and writes either back for messages.
 * A Tcp address leaves parseNmeaAddress with its port set, which text relies on when it
 * dereferences the port.
 */
#include "nmea_address.h"

#include "position/position_source.h"

namespace survey {

namespace {

constexpr std::string_view tcpScheme = "tcp://";

} // namespace

std::string NmeaAddress::text() const {
    if (kind == Kind::Tcp)
        return std::string(tcpScheme) + endpoint.urlHost() + ":" + std::to_string(*endpoint.port);
    return port + " at " + std::to_string(baud) + " baud";
}

NmeaAddress parseNmeaAddress(const std::string& text, int baud) {
    if (text.empty())
        throw PositionError("gnss/nmea is empty: give a serial port (COM3, /dev/ttyACM0) or tcp://host:port");
    NmeaAddress address;
    address.baud = baud;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // COM3 fails it and is kept whole as a port name.
    if (text.rfind(tcpScheme, 0) != 0) {
        address.kind = NmeaAddress::Kind::Serial;
        address.port = text;
        return address;
    }
    address.kind = NmeaAddress::Kind::Tcp;
    try {
        address.endpoint = parseHostPort(std::string_view(text).substr(tcpScheme.size()));
    } catch (const HostPortError& error) {
        throw PositionError("gnss/nmea '" + text + "' is not tcp://host:port: " + error.what());
    }
    if (!address.endpoint.port)
        throw PositionError("gnss/nmea '" + text + "' names no port: write tcp://host:port");
    return address;
}

} // namespace survey
