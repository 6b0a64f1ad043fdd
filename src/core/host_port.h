#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace survey {

/// A network endpoint as an operator writes it: a host name, an IPv4 address or an IPv6 address, with an
/// optional port.
struct HostPort {
    std::string host;        // without brackets, also for an IPv6 address
    std::optional<int> port; // 1 to 65535; none when the text names no port

    /// Whether the host is an IPv6 address (it holds a ':').
    bool isIpv6() const;
    /// The host as it stands in a URL or in "host:port": an IPv6 address in brackets.
    std::string urlHost() const;
};

/// A text that is not host[:port]; the text is the reason in plain words ("no host name"), for the caller
/// to put after the name of the setting.
class HostPortError : public InputError {
public:
    using InputError::InputError;
};

/// Reads `host`, `host:port`, `[ipv6]` or `[ipv6]:port`. The host is not empty and holds no space, '/',
/// '[' or ']'; an IPv6 address stands in brackets; the port is decimal digits naming 1 to 65535.
/// Throws HostPortError when `text` breaks one of these rules.
HostPort parseHostPort(std::string_view text);

} // namespace survey
