#pragma once

#include <string>

namespace survey {

/// Where the mail submission server listens.
struct MailServerAddress {
    std::string host; // a host name, an IPv4 address or a bracketed IPv6 address
    int port = 587;
    bool implicitTls = false; // TLS from the first byte (smtps), instead of STARTTLS
};

/// Reads the mail/server setting by the rules of parseHostPort: a host with an optional ":port" (587 when
/// none is given), for submission with STARTTLS; or "smtps://" and such a host (port 465 when none is
/// given), for TLS from the first byte.
/// Throws SettingsError naming mail/server for an empty host or a port outside 1 to 65535.
MailServerAddress parseMailServer(const std::string& setting);

} // namespace survey
