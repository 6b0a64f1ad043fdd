/*
 * Converts gpsd addresses between text and their host and port parts, and reports a malformed
 * address as a PositionError.
 */
#include "gpsd_address.h"

#include "core/host_port.h"
#include "position/position_source.h"

namespace survey {

namespace {

constexpr int defaultPort = 2947;

} // namespace

std::string GpsdAddress::text() const {
    // A colon inside the host marks an IPv6 literal; the brackets keep its colons apart from the
    // one before the port.
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + port;
    return host + ":" + port;
}

GpsdAddress parseGpsdAddress(const std::string& text) {
    try {
        const HostPort parsed = parseHostPort(text);
        return GpsdAddress{parsed.host, std::to_string(parsed.port.value_or(defaultPort))};
    } catch (const HostPortError&) {
        throw PositionError("gnss/gpsd: expected host[:port], got '" + text + "'");
    }
}

} // namespace survey
