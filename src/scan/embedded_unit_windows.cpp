// The embedded unit on Winsock. The stop signal is a datagram that the unit's own loopback UDP socket sends
// to itself, so the serving thread waits on sockets only (WSAPoll cannot wait on a pipe).
#include "embedded_unit.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "core/windows_text.h"

namespace survey {

namespace {

// Uses the calling thread's last Winsock error, so it must run before another socket call can
// replace that code.
[[noreturn]] void failWithSocketError(const char* what) {
    throw std::runtime_error(std::string("embedded unit: ") + what + ": " +
                             windowsErrorText(static_cast<unsigned long>(::WSAGetLastError())));
}

void closeIfOpen(std::uintptr_t& socket) {
    if (socket != INVALID_SOCKET)
        ::closesocket(socket);
    socket = INVALID_SOCKET;
}

sockaddr_in loopback() {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    return local;
}

// Opens a socket that child processes do not inherit, binds it to `local` and writes the address
// actually bound back into `local`. With port 0 going in, the caller finds the system's chosen
// port there. On failure the socket is closed before the throw, so the caller has nothing to
// release.
SOCKET boundSocket(int type, int protocol, sockaddr_in& local) {
    const SOCKET s = ::WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        failWithSocketError("socket");
    int length = sizeof local;
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // Closing the socket may change the last error, so the code of the failed call is saved
        // and put back for the message.
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        ::WSASetLastError(error);
        failWithSocketError("bind");
    }
    return s;
}

} // namespace

// The header keeps socket handles as std::uintptr_t without including Winsock; equal sizes ensure
// that no handle is cut short.
static_assert(sizeof(SOCKET) == sizeof(std::uintptr_t));

EmbeddedUnit::EmbeddedUnit() {
    WSADATA data{};
    // WSAStartup returns its error directly instead of through WSAGetLastError. It stands outside
    // the try block because a failed start must not be matched by WSACleanup.
    if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0)
        throw std::runtime_error("embedded unit: WSAStartup: " +
                                 windowsErrorText(static_cast<unsigned long>(error)));
    try {
        sockaddr_in stopAddress = loopback();
        // The members are assigned one at a time, so if the listener fails, the handler below
        // still finds the stop socket and closes it.
        stopRead_ = boundSocket(SOCK_DGRAM, IPPROTO_UDP, stopAddress);
        sockaddr_in local = loopback();
        listener_ = boundSocket(SOCK_STREAM, IPPROTO_TCP, local);
        if (::listen(listener_, 8) != 0)
            failWithSocketError("listen");
        port_ = ntohs(local.sin_port);
        // The thread polls both sockets from its first step, so it starts only when they are
        // ready.
        thread_ = std::thread([this] { serve(); });
    } catch (...) {
        // Sockets are closed before WSACleanup, which balances the successful WSAStartup; the
        // destructor keeps the same order.
        closeIfOpen(listener_);
        closeIfOpen(stopRead_);
        ::WSACleanup();
        throw;
    }
}

EmbeddedUnit::~EmbeddedUnit() {
    sockaddr_in self{};
    int length = sizeof self;
    const char stop = 's';
    // The stop socket looks up its own address and sends one datagram to it. Nobody receives the
    // datagram, so the socket stays readable and stops answer() as well as serve().
    if (::getsockname(stopRead_, reinterpret_cast<sockaddr*>(&self), &length) == 0)
        ::sendto(stopRead_, &stop, 1, 0, reinterpret_cast<sockaddr*>(&self), length);
    // The thread must have left its polls before the sockets under it are closed.
    thread_.join();
    closeIfOpen(listener_);
    closeIfOpen(stopRead_);
    ::WSACleanup();
}

std::string EmbeddedUnit::address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void EmbeddedUnit::serve() {
    for (;;) {
        WSAPOLLFD watched[2] = {{stopRead_, POLLRDNORM, 0}, {listener_, POLLRDNORM, 0}};
        if (::WSAPoll(watched, 2, -1) < 0)
            return;
        // The stop socket is looked at first, so no waiting client is accepted once a stop has
        // been signalled.
        if (watched[0].revents != 0)
            return;
        if ((watched[1].revents & POLLRDNORM) == 0)
            continue;
        Socket client = ::accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        answer(client);
        closeIfOpen(client);
    }
}

// Reads the request head (up to the blank line), then sends the fixed reply. Gives up on a client that
// stays silent too long, and at once when the unit is stopped.
void EmbeddedUnit::answer(Socket client) {
    std::string request;
    // The end of the head can be split between two reads, so the collected text is searched rather
    // than the latest piece.
    while (request.find("\r\n\r\n") == std::string::npos) {
        WSAPOLLFD watched[2] = {{stopRead_, POLLRDNORM, 0}, {client, POLLRDNORM, 0}};
        // A result of 0 is a timeout and a negative one an error; both drop the client without a
        // reply.
        if (::WSAPoll(watched, 2, requestTimeoutMs) <= 0 || watched[0].revents != 0)
            return;
        char buffer[1024];
        const int got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
        // Keeps a request that never reaches its blank line from growing without limit.
        if (request.size() > 64 * 1024)
            return;
    }
    int sent = 0;
    const int length = sizeof reply - 1;
    // One send may take only part of the reply, so the loop goes on from the first unsent byte.
    while (sent < length) {
        const int put = ::send(client, reply + sent, length - sent, 0);
        if (put <= 0)
            return;
        sent += put;
    }
}

} // namespace survey
