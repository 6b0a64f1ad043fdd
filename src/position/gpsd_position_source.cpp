#include "gpsd_position_source.h"

#include <gps.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace survey {

namespace {

using std::chrono::system_clock;

constexpr auto pollSlice = std::chrono::milliseconds(100); // how soon a stop request is noticed

/// An open libgps session; closed when it goes.
class GpsdSession {
public:
    explicit GpsdSession(const GpsdAddress& address) {
        errno = 0;
        if (gps_open(address.host.c_str(), address.port.c_str(), &data_) != 0)
            throw PositionError(openFailure(address, errno));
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
    static std::string openFailure(const GpsdAddress& address, int code) {
        switch (code) {
        case NL_NOCONNECT:
            return "gpsd is not running on " + address.text();
        case NL_NOHOST:
            return "the gpsd host '" + address.host + "' is unknown (gnss/gpsd)";
        default:
            return "cannot reach gpsd on " + address.text() + ": " + gps_errstr(code);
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
    GpsdSession session(address_);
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
