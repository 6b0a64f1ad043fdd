/*
 * Splits an operator's text into host and optional port, then checks each part. parseHostPort
 * first cuts the text at the closing bracket or the single colon, keeping the colon at the front
 * of the remainder; the host is checked before the port, and the first broken rule throws. urlHost
 * puts back the brackets that parsing removed.
 */
#include "host_port.h"

#include <algorithm>
#include <cctype>

#include "core/number_parsing.h"

namespace survey {

namespace {

[[noreturn]] void refuse(const char* why) {
    throw HostPortError(why);
}

bool isHostText(std::string_view text) {
    // The unsigned char parameter matters: std::isspace is undefined for negative values, which
    // bytes above 127 could be as plain char.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isspace(c) != 0 || c == '/' || c == '[' || c == ']';
    });
}

std::optional<int> portNumber(std::string_view text) {
    // Checking for digits first rules out signs and spaces, whatever the number parser would
    // accept.
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    const auto number = digitsOnly ? parseDecimalInteger(text) : std::nullopt;
    if (!number || *number < 1 || *number > 65535)
        return std::nullopt;
    return static_cast<int>(*number);
}

} // namespace

HostPort parseHostPort(std::string_view text) {
    HostPort address;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            refuse("an IPv6 address needs its closing bracket");
        // For "[::1]:8080" the bracket closes at index 4, so the host is the three characters
        // "::1" and the rest is ":8080".
        address.host = std::string(text.substr(1, close - 1));
        rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            refuse("expected ':port' after the bracketed address");
    } else {
        const auto colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            refuse("write an IPv6 address in brackets, as [address]:port");
        address.host = std::string(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (address.host.empty())
        refuse("no host name");
    if (!isHostText(address.host))
        refuse("the host may not hold spaces, '/', '[' or ']'");
    // An empty rest means no port was given, while a lone ":" as in "example:" leaves empty port
    // text and is refused.
    if (!rest.empty()) {
        address.port = portNumber(rest.substr(1));
        if (!address.port)
            refuse("the port must be a number from 1 to 65535");
    }
    return address;
}

bool HostPort::isIpv6() const {
    return host.find(':') != std::string::npos;
}

std::string HostPort::urlHost() const {
    return isIpv6() ? "[" + host + "]" : host;
}

} // namespace survey
