/*
 * Runs parseHostPort over two tables: texts it must split into a host and an optional port, and
 * texts it must refuse with an exact message. An accepted IPv6 address loses its brackets in host
 * and gets them back from urlHost(), while names and IPv4 addresses read the same in both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/host_port.h"

namespace survey {
namespace {

TEST(HostPort, HostAndOptionalPort) {
    struct Case {
        const char* text;
        const char* host;
        // Stays empty when the text names no port, so a caller can tell "localhost" from an
        // address with a port.
        std::optional<int> port;
        const char* urlHost;
    };
    const Case good[] = {
        {"localhost", "localhost", std::nullopt, "localhost"},
        {"smtp.example.com:465", "smtp.example.com", 465, "smtp.example.com"},
        {"192.0.2.7:2525", "192.0.2.7", 2525, "192.0.2.7"},
        {"gnss.local:65535", "gnss.local", 65535, "gnss.local"},
        {"[2001:db8::1]", "2001:db8::1", std::nullopt, "[2001:db8::1]"},
        {"[::1]:3000", "::1", 3000, "[::1]"},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        const HostPort address = parseHostPort(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.urlHost(), c.urlHost);
    }
}

TEST(HostPort, RefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Unbracketed IPv6 text is refused with a request for brackets: "2001:db8::1" could otherwise
    // pass for a host with port 1. The port rows sit just outside the range, at 0 and 65536, and
    // "+25" fails although other number parsers take a sign.
    const Case bad[] = {
        {"", "no host name"},
        {":587", "no host name"},
        {"[]:587", "no host name"},
        {"host:", "the port must be a number from 1 to 65535"},
        {"host:0", "the port must be a number from 1 to 65535"},
        {"host:65536", "the port must be a number from 1 to 65535"},
        {"host:58x", "the port must be a number from 1 to 65535"},
        {"host:+25", "the port must be a number from 1 to 65535"},
        {"host:gpsd", "the port must be a number from 1 to 65535"},
        {"2001:db8::1", "write an IPv6 address in brackets, as [address]:port"},
        {"fe80::1", "write an IPv6 address in brackets, as [address]:port"},
        {"[2001:db8::1", "an IPv6 address needs its closing bracket"},
        {"[2001:db8::1]x", "expected ':port' after the bracketed address"},
        {"[::1]x", "expected ':port' after the bracketed address"},
        {"two words", "the host may not hold spaces, '/', '[' or ']'"},
        {"host/path:25", "the host may not hold spaces, '/', '[' or ']'"},
        {"[a b]:25", "the host may not hold spaces, '/', '[' or ']'"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        try {
            parseHostPort(c.text);
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const HostPortError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
}

} // namespace
} // namespace survey
