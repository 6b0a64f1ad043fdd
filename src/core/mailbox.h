#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace survey {

/// Why `address` is not one mailbox in the syntax of an SMTP path (RFC 5321: a dot-atom or quoted local
/// part, '@', a domain name or an address literal in brackets; at most 64 bytes before the '@', 254 in
/// all), or no value when it is one. Display names, angle brackets, several addresses, blanks outside a
/// quoted local part, control characters and bytes outside ASCII are all refused, and so are '<' and '>'
/// anywhere, even in a quoted local part or an address literal, where they would end the SMTP path early.
std::optional<std::string> mailboxFault(std::string_view address);

} // namespace survey
