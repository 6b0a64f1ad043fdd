#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

#include "position/gpsd_address.h"

namespace survey {

/// A TCP connection to gpsd, closed when it goes.
class GpsdConnection {
public:
    explicit GpsdConnection(int socket) : socket_(socket) {}
    ~GpsdConnection();
    GpsdConnection(GpsdConnection&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }
    GpsdConnection& operator=(GpsdConnection&&) = delete;
    GpsdConnection(const GpsdConnection&) = delete;
    GpsdConnection& operator=(const GpsdConnection&) = delete;

    /// The connected socket, blocking.
    int socket() const { return socket_; }

private:
    int socket_;
};

/// Connects to gpsd at `address` without blocking past `deadline` or a stop request: every address the host
/// name gives is tried at once and the first that answers is kept.
/// Returns no connection when `deadline` passes with no answer. Throws PositionError when `stop` is requested
/// ("the wait for a GNSS fix was cancelled"), when the host name is unknown, and when every address refuses
/// ("No GNSS receiver found: the gpsd service is not running on localhost:2947") or fails.
std::optional<GpsdConnection> connectToGpsd(const GpsdAddress& address,
                                            std::chrono::steady_clock::time_point deadline,
                                            std::stop_token stop);

} // namespace survey
