#pragma once

#include <string>

namespace survey {

/// Where gpsd listens.
struct GpsdAddress {
    std::string host;
    std::string port;
    /// "host:port", with an IPv6 address in brackets.
    std::string text() const;
};

/// Reads `host[:port]` ("localhost", "gnss.local:2948", "[::1]:2947") by the rules of parseHostPort; the
/// port defaults to 2947.
/// Throws PositionError naming gnss/gpsd for a text that is not of that form.
GpsdAddress parseGpsdAddress(const std::string& text);

} // namespace survey
