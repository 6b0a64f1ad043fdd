/*
 * Produces the text by which this computer names itself to a server: its full domain name, or else
 * its own IP address in square brackets. greetingName asks fullyQualifiedName first and turns to
 * localAddressTowards only when that yields nothing, with a fixed literal as the last resort.
 * Failed system calls come back as empty optionals. On Windows, Winsock must already be started
 * for the address lookup to work.
 */
#include "greeting_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace survey {

namespace {

// Used when the server's address cannot be found: the connection will then fail anyway.
constexpr const char* kFallback = "[127.0.0.1]";

// Refuses single-label names such as "mypc", and names that begin with "localhost", since neither
// identifies the machine to others. 253 is the longest a domain name can be in text form.
bool isDomainName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.find('.') == std::string_view::npos ||
        name.front() == '.' || name.back() == '.' || name.starts_with("localhost"))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.'; });
}

std::optional<std::string> fullyQualifiedName() {
#ifdef _WIN32
    std::array<char, 256> name{};
    DWORD size = static_cast<DWORD>(name.size());
    // On success, size holds the length without the terminating null.
    if (!::GetComputerNameExA(ComputerNameDnsFullyQualified, name.data(), &size))
        return std::nullopt;
    const std::string text(name.data(), size);
#else
    std::array<char, 256> host{};
    // The last byte is held back, so the zero-filled array stays terminated even if the name is
    // cut short.
    if (::gethostname(host.data(), host.size() - 1) != 0)
        return std::nullopt;
    addrinfo hints{};
    // Asks the resolver for the canonical name, which can add the domain to a short host name.
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.data(), nullptr, &hints, &found) != 0)
        return std::nullopt;
    // Copied before the list that owns ai_canonname is freed.
    const std::string text = found->ai_canonname ? found->ai_canonname : host.data();
    ::freeaddrinfo(found);
#endif
    if (!isDomainName(text))
        return std::nullopt;
    return text;
}

#ifdef _WIN32
using Socket = SOCKET;
// SOCKET is unsigned, so failure shows as this constant and not as a negative number.
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s) {
    ::closesocket(s);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s) {
    ::close(s);
}
#endif

// The local address the system would use towards `host`: a datagram socket's connect picks the route and
// sends nothing.
std::optional<std::string> localAddressTowards(const std::string& host, int port) {
    // getaddrinfo takes an IPv6 address without the brackets, so "[::1]" is looked up as "::1".
    std::string bare = host;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(bare.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return std::nullopt;
    std::optional<std::string> literal;
    const Socket s = ::socket(found->ai_family, SOCK_DGRAM, 0);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // A failure at any step leaves the result empty and still reaches the clean-up below.
    if (s != kNoSocket && ::connect(s, found->ai_addr, static_cast<socklen_t>(found->ai_addrlen)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        std::array<char, INET6_ADDRSTRLEN> text{};
        if (local.ss_family == AF_INET &&
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, text.data(), text.size()))
            literal = "[" + std::string(text.data()) + "]";
        else if (local.ss_family == AF_INET6 &&
                 ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, text.data(),
                             text.size()))
            literal = "[IPv6:" + std::string(text.data()) + "]";
    }
    if (s != kNoSocket)
        closeSocket(s);
    ::freeaddrinfo(found);
    return literal;
}

} // namespace

std::string greetingName(const std::string& host, int port) {
    if (auto name = fullyQualifiedName())
        return *name;
    return localAddressTowards(host, port).value_or(kFallback);
}

} // namespace survey
