#pragma once

#include <string>
#include <string_view>

namespace survey {

/// Where the mail submission server listens.
struct MailServerAddress {
    std::string host; // a host name, an IPv4 address or a bracketed IPv6 address
    int port = 587;
    bool implicitTls = false; // TLS from the first byte (smtps), instead of STARTTLS
};

/// Reads a mail/server value by the rules of parseHostPort: a host with an optional ":port" (587 when none
/// is given), for submission with STARTTLS; or "smtps://" and such a host (port 465 when none is given), for
/// TLS from the first byte. Throws HostPortError with the reason for an empty host or a port outside 1 to
/// 65535. The settings reader and the mail both read the value here, so what one accepts the other does.
MailServerAddress readMailServer(std::string_view setting);

/// readMailServer, throwing SettingsError naming mail/server and the value instead.
MailServerAddress parseMailServer(const std::string& setting);

} // namespace survey
