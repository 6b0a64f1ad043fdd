#include "gpsd_address.h"

#include <algorithm>
#include <cctype>

#include "position/position_source.h"

namespace survey {

namespace {

constexpr const char* defaultPort = "2947";

bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

bool isHost(const std::string& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isspace(c) != 0 || c == '/' || c == '[' || c == ']';
    });
}

} // namespace

std::string GpsdAddress::text() const {
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + port;
    return host + ":" + port;
}

GpsdAddress parseGpsdAddress(const std::string& text) {
    GpsdAddress address;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string::npos) {
            address.host = text.substr(1, close - 1);
            const std::string rest = text.substr(close + 1);
            if (rest.empty())
                address.port = defaultPort;
            else if (rest.front() == ':')
                address.port = rest.substr(1);
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const std::size_t colon = text.find(':');
        address.host = text.substr(0, colon);
        address.port = text.substr(colon + 1);
    } else {
        address.host = text; // a host name, or an IPv6 address without a port
        address.port = defaultPort;
    }
    if (!isHost(address.host) || !isPort(address.port))
        throw PositionError("gnss/gpsd: expected host[:port], got '" + text + "'");
    return address;
}

} // namespace survey
