#include "gpsd_position_source.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gps.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "position/gpsd_connection.h"

namespace survey {

namespace {

using std::chrono::system_clock;

constexpr auto pollSlice = std::chrono::milliseconds(100); // how soon a stop request is noticed

/// A libgps session over a connection to gpsd; closed when it goes.
/// libgps opens a session only by connecting on its own, with a connect that nothing can stop. It is pointed
/// at a listener of this process on loopback, a connect that completes at once, and the socket it opened
/// there is then replaced, under the same descriptor, by the connection to gpsd.
class GpsdSession {
public:
    GpsdSession(const GpsdAddress& address, const GpsdConnection& connection) {
        openOver(connection);
        if (gps_stream(&data_, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
            gps_close(&data_);
            throw PositionError("gpsd on " + address.text() + " refused to send reports");
        }
    }
    ~GpsdSession() {
        gps_stream(&data_, WATCH_DISABLE, nullptr);
        gps_close(&data_);
    }
    GpsdSession(const GpsdSession&) = delete;
    GpsdSession& operator=(const GpsdSession&) = delete;

    gps_data_t& data() { return data_; }

private:
    void openOver(const GpsdConnection& connection) {
        const int standIn = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof loopback;
        const bool listening =
            standIn >= 0 && ::bind(standIn, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0 &&
            ::listen(standIn, 8) == 0 &&
            ::getsockname(standIn, reinterpret_cast<sockaddr*>(&loopback), &length) == 0;
        const std::string port = std::to_string(ntohs(loopback.sin_port));
        errno = 0;
        const bool opened = listening && gps_open("127.0.0.1", port.c_str(), &data_) == 0;
        const int openError = errno;
        if (standIn >= 0)
            ::close(standIn);
        if (!opened)
            throw PositionError(std::string("cannot open a gpsd session: ") +
                                (listening ? gps_errstr(openError) : std::strerror(openError)));
        if (::dup2(connection.socket(), data_.gps_fd) < 0 ||
            ::fcntl(data_.gps_fd, F_SETFD, FD_CLOEXEC) != 0) {
            const int error = errno;
            gps_close(&data_);
            throw PositionError(std::string("cannot open a gpsd session: ") + std::strerror(error));
        }
    }

    gps_data_t data_{};
};

// Whether the connection is still open after libgps gave up reading: it does so at a line end that does not
// come within its buffer, and at the end of the connection.
bool stillOpen(int socket) {
    char next = 0;
    const auto peeked = ::recv(socket, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

PositionReport reportOf(const gps_fix_t& fix, std::chrono::steady_clock::time_point arrival) {
    PositionReport report;
    report.arrival = arrival;
    report.fixDimensions = fix.mode;
    report.latitude = fix.latitude;
    report.longitude = fix.longitude;
    report.horizontalErrorM = fix.eph;
    // An all-zero time stamp leaves report.time empty, which waitForFix takes as an epoch still
    // coming in.
    if (fix.time.tv_sec != 0 || fix.time.tv_nsec != 0)
        report.time = system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
            std::chrono::seconds(fix.time.tv_sec) + std::chrono::nanoseconds(fix.time.tv_nsec)));
    return report;
}

} // namespace

GpsdPositionSource::GpsdPositionSource(GpsdAddress address, FixRule rule)
    : address_(std::move(address)), rule_(rule) {}

std::string GpsdPositionSource::description() const {
    return "gpsd on " + address_.text();
}

SiteFix GpsdPositionSource::waitForFix(std::stop_token stop) {
    const auto deadline = std::chrono::steady_clock::now() + rule_.wait;
    const std::optional<GpsdConnection> connection = connectToGpsd(address_, deadline, stop);
    if (!connection)
        throw PositionError(noFixText(rule_, "gpsd on " + address_.text() + " does not answer"));
    GpsdSession session(address_, *connection);
    gps_data_t& data = session.data();

    std::optional<std::string> lastRefusal;
    std::optional<system_clock::time_point> firstEpoch;
    std::optional<int> satellites;
    std::optional<int> devices;
    for (;;) {
        if (stop.stop_requested())
            throw PositionError("the wait for a GNSS fix was cancelled");
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (!gps_waiting(&data,
                         static_cast<int>(std::min<std::chrono::microseconds>(left, pollSlice).count())))
            continue;
        if (gps_read(&data, nullptr, 0) == -1) {
            if (stillOpen(data.gps_fd))
                throw PositionError("gpsd on " + address_.text() +
                                    " sends no line ends: more than a report can hold came without one");
            throw PositionError("gpsd on " + address_.text() + " closed the connection");
        }
        const auto arrival = std::chrono::steady_clock::now();
        const auto computerTime = system_clock::now();
        if ((data.set & SATELLITE_SET) != 0 && data.satellites_used > 0)
            satellites = data.satellites_used;
        if ((data.set & DEVICELIST_SET) != 0)
            devices = data.devices.ndevices;
        if ((data.set & MODE_SET) == 0)
            continue;

        const PositionReport report = reportOf(data.fix, arrival);
        if (!firstEpoch && report.time)
            firstEpoch = report.time;
        if (auto why = refusal(report, rule_, std::chrono::steady_clock::now())) {
            // A report without a time is part of an epoch still coming in: it does not hide what was wrong
            // with the last whole fix.
            if (report.time || !lastRefusal)
                lastRefusal = std::move(why);
            continue;
        }
        // The time stamp only tells the epochs apart; it is never compared with another, so a receiver
        // whose stamp jumps, forward or back, cannot hold off the fixes that follow.
        if (*report.time != *firstEpoch)
            return siteFixOf(report, satellites, computerTime);
        lastRefusal = "gpsd delivered only the first epoch since connecting (time-stamped " +
                      fixTimeText(*firstEpoch) + "), which is only watched";
    }
    if (!lastRefusal && devices == 0)
        lastRefusal = "gpsd has no receiver attached";
    throw PositionError(noFixText(rule_, lastRefusal));
}

} // namespace survey
