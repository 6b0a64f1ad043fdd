/*
 * Opens a TCP connection to gpsd by racing non-blocking connects to the addresses of the host
 * name. Each address becomes an Attempt, and a poll loop watches the live sockets in slices of up
 * to 100 ms, looking at the stop request and the deadline between slices. The first socket that
 * connects is made blocking again and handed to a GpsdConnection, which owns it from then on, and
 * the rest are closed. A failed attempt keeps its error, from which the failure text is chosen
 * once none is left.
 */
#include "gpsd_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "position/position_source.h"

namespace survey {

namespace {

constexpr auto pollSlice = std::chrono::milliseconds(100); // how soon a stop request is noticed

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

AddressList addressesOf(const GpsdAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the lookup may list an address once per type, and the same connect
    // would be started several times.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0 || found == nullptr)
        throw PositionError("No GNSS receiver found: the gpsd host '" + address.host +
                            "' is unknown (gnss/gpsd)");
    return {found, &::freeaddrinfo};
}

// Reads the flags first and changes one bit, so the others stay as they were. False leaves the
// reason in errno.
bool setFlag(int socket, int get, int set, int flag, bool on) {
    const int flags = ::fcntl(socket, get);
    return flags >= 0 && ::fcntl(socket, set, on ? flags | flag : flags & ~flag) == 0;
}

/// One connect under way, or the error it ended with (socket -1).
struct Attempt {
    int socket = -1;
    int error = 0;
};

Attempt startConnect(const addrinfo& to) {
    const int socket = ::socket(to.ai_family, to.ai_socktype, to.ai_protocol);
    if (socket < 0)
        return {-1, errno};
    // EINPROGRESS is the normal answer of a non-blocking connect; its outcome comes later through
    // poll. A connect that completes at once takes the same path, as its socket is writable at the
    // first poll.
    if (!setFlag(socket, F_GETFD, F_SETFD, FD_CLOEXEC, true) ||
        !setFlag(socket, F_GETFL, F_SETFL, O_NONBLOCK, true) ||
        (::connect(socket, to.ai_addr, to.ai_addrlen) != 0 && errno != EINPROGRESS)) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(socket);
        return {-1, error};
    }
    return {socket, 0};
}

/// The error a finished connect ended with, 0 when it is connected.
int connectError(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

/// Why no address answered: a refusal from any of them says that gpsd is not running there; otherwise the
/// error of the last address.
std::string failureText(const GpsdAddress& address, const std::vector<Attempt>& attempts) {
    // If ::1 refuses and a second address times out, the text still says that the service is not
    // running.
    const bool refused = std::any_of(attempts.begin(), attempts.end(),
                                     [](const Attempt& attempt) { return attempt.error == ECONNREFUSED; });
    if (refused)
        return "No GNSS receiver found: the gpsd service is not running on " + address.text();
    return "No GNSS receiver found: the gpsd service on " + address.text() + " cannot be reached (" +
           std::strerror(attempts.back().error) + ")";
}

} // namespace

GpsdConnection::~GpsdConnection() {
    if (socket_ >= 0)
        ::close(socket_);
}

std::optional<GpsdConnection> connectToGpsd(const GpsdAddress& address,
                                            std::chrono::steady_clock::time_point deadline,
                                            std::stop_token stop) {
    const AddressList addresses = addressesOf(address);
    std::vector<Attempt> attempts;
    for (const addrinfo* to = addresses.get(); to != nullptr; to = to->ai_next)
        attempts.push_back(startConnect(*to));
    const auto closeAll = [&] {
        for (const Attempt& attempt : attempts)
            if (attempt.socket >= 0)
                ::close(attempt.socket);
    };

    for (;;) {
        // Rebuilt each round, so sockets that failed in the last one are no longer polled.
        std::vector<pollfd> pending;
        for (const Attempt& attempt : attempts)
            if (attempt.socket >= 0)
                pending.push_back({attempt.socket, POLLOUT, 0});
        if (pending.empty())
            throw PositionError(failureText(address, attempts));
        if (stop.stop_requested()) {
            closeAll();
            throw PositionError("the wait for a GNSS fix was cancelled");
        }
        // Rounded up: with 0.4 ms left this is 1 ms, where rounding down would give 0 and end the
        // wait early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            closeAll();
            return std::nullopt;
        }
        // A timeout and an interrupted poll both go back to the checks above.
        if (::poll(pending.data(), pending.size(), static_cast<int>(std::min(left, pollSlice).count())) <= 0)
            continue;
        for (Attempt& attempt : attempts) {
            const auto answered = std::find_if(pending.begin(), pending.end(), [&](const pollfd& p) {
                return p.fd == attempt.socket && p.revents != 0;
            });
            if (answered == pending.end())
                continue;
            // An event only says that the connect has ended; SO_ERROR tells whether it succeeded.
            attempt.error = connectError(attempt.socket);
            if (attempt.error == 0 && setFlag(attempt.socket, F_GETFL, F_SETFL, O_NONBLOCK, false)) {
                GpsdConnection connection(attempt.socket);
                // The connection owns the descriptor now, so it is taken out of the list before
                // closeAll closes the losers.
                attempt.socket = -1;
                closeAll();
                return connection;
            }
            // The connect succeeded but blocking mode could not be restored; errno is read before
            // close can change it.
            if (attempt.error == 0)
                attempt.error = errno;
            ::close(attempt.socket);
            attempt.socket = -1;
        }
    }
}

} // namespace survey
