#pragma once

#include <string>

namespace survey {

/// The name this computer gives in its greeting (EHLO) to the mail server at `host`:`port`: its
/// fully-qualified domain name when it has one (a name with a dot), otherwise an address literal of the
/// local address that reaches the server ("[192.0.2.7]", "[IPv6:2001:db8::7]"). Never a bare host name,
/// which servers that require a fully-qualified one refuse. `host` may be a bracketed IPv6 address.
std::string greetingName(const std::string& host, int port);

} // namespace survey
