// The gpsd client against a real gpsd, fed by gpsfake with NMEA logs written here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "position/gpsd_position_source.h"
#include "support/gps_fake.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using testing::GpsFake;
using testing::ReceiverEpochs;

// Sets only the wait; the error limit and the greatest age stay at FixRule's defaults, which the
// expected refusals below rely on.
GpsdPositionSource sourceFor(const std::string& address, std::chrono::milliseconds wait) {
    FixRule rule;
    rule.wait = wait;
    return GpsdPositionSource(parseGpsdAddress(address), rule);
}

/// The failure text of a wait that must fail, and how long it took.
std::pair<std::string, std::chrono::steady_clock::duration> failureOf(PositionSource& source,
                                                                      std::stop_token stop = {}) {
    const auto started = std::chrono::steady_clock::now();
    try {
        const SiteFix fix = source.waitForFix(stop);
        // FAIL() can't be used in a function that returns a value, so the failure is recorded and
        // a result is still returned for the caller to compare.
        ADD_FAILURE() << "took a fix: " << fixSummary(fix);
        return {"", {}};
    } catch (const PositionError& error) {
        return {error.what(), std::chrono::steady_clock::now() - started};
    }
}

TEST(GpsdPositionSource, TakesTheReceiversFix) {
    struct Case {
        const char* what;
        ReceiverEpochs receiver;
        const char* latitude;
        const char* longitude;
        FixMode mode;
    };
    ReceiverEpochs southWest2d;
    southWest2d.fixDimensions = 2;
    // NMEA packs degrees and minutes together: 3351.40706 is 33 degrees and 51.40706 minutes, and
    // 51.40706 / 60 = 0.8567843, with S making it negative. Likewise 07016.24200,W is 70 + 16.242
    // / 60 = 70.2707 degrees west.
    southWest2d.latitude = "3351.40706,S";
    southWest2d.longitude = "07016.24200,W";
    const Case cases[] = {
        {"3-D north-east", ReceiverEpochs{}, "13.0827", "80.2707", FixMode::ThreeD},
        {"2-D south-west", southWest2d, "-33.8567843", "-70.2707", FixMode::TwoD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GpsFake gpsd(c.receiver);
        GpsdPositionSource source = sourceFor(gpsd.address(), 10s);
        const auto started = std::chrono::steady_clock::now();
        const SiteFix fix = source.waitForFix({});
        // Half the allowed wait: the source must return when an acceptable fix arrives and not sit
        // out its 10 s.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(coordinateText(fix.latitude), c.latitude);
        EXPECT_EQ(coordinateText(fix.longitude), c.longitude);
        EXPECT_EQ(fix.mode, c.mode);
        // Ends the test when there is no error estimate, as the next line dereferences it.
        ASSERT_TRUE(fix.horizontalErrorM.has_value());
        EXPECT_NEAR(*fix.horizontalErrorM, 3.8, 0.01); // gpsd: HDOP 0.2 x 19 m
        EXPECT_EQ(fix.satellites, 9);
        EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - fix.time), 30s); // the log runs ahead
    }
}

// A field laptop's clock may be off: the fix is taken by when it came, and the difference is told.
TEST(GpsdPositionSource, AFixIsTakenWhateverThisComputersClockSays) {
    struct Case {
        std::chrono::seconds stampOffset; // of the receiver's time stamps from this computer's clock
        const char* difference;
    };
    // The signs are opposite: stamps 3600 s behind this computer mean that this computer is ahead
    // of GNSS time.
    for (const Case c : {Case{-3600s, "this computer's clock is 1 h 0 min ahead of GNSS time"},
                         Case{3600s, "this computer's clock is 1 h 0 min behind GNSS time"}}) {
        SCOPED_TRACE(c.difference);
        ReceiverEpochs offClock;
        offClock.clockOffset = c.stampOffset;
        GpsFake gpsd(offClock);
        GpsdPositionSource source = sourceFor(gpsd.address(), 10s);
        const SiteFix fix = source.waitForFix({});
        EXPECT_EQ(coordinateText(fix.latitude), "13.0827");
        EXPECT_EQ(clockDifferenceText(fix.clockAhead).value_or("nothing"), c.difference);
        // The fix keeps the receiver's own time, so the offset is added to this computer's clock
        // before the two are compared.
        EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() + c.stampOffset - fix.time), 30s);
    }
}

TEST(GpsdPositionSource, RefusesWhatTheRuleDoesNotAcceptUntilTheWaitEnds) {
    struct Case {
        const char* what;
        ReceiverEpochs receiver;
        const char* failure; // the start of the text
        const char* ending;
    };
    ReceiverEpochs searching;
    searching.fixDimensions = 0;
    ReceiverEpochs poor;
    // With gpsd's 19 m per unit of HDOP, as in the 0.2 x 19 m case above, this gives 95 m, over
    // the default limit of 50 m.
    poor.hdop = 5.0;
    const Case cases[] = {
        {"no fix", searching, "no fix after 2 s: the receiver reports no fix", ""},
        {"large error", poor,
         "no fix after 2 s: the receiver's fix has a horizontal error of 95 m, more than the 50 m allowed "
         "(gnss/max_error_m)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GpsFake gpsd(c.receiver);
        GpsdPositionSource source = sourceFor(gpsd.address(), 2s);
        const auto [failure, took] = failureOf(source);
        // rfind() with position 0 can match only at the start, so this tests for a prefix and
        // doesn't search the whole text.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        EXPECT_TRUE(failure.ends_with(c.ending)) << failure;
        // A refused report must not end the wait, since a later one may be acceptable; the last
        // refusal is told only when the time is up.
        EXPECT_GE(took, 2s);
        EXPECT_LT(took, 3500ms) << "the wait limit was not kept";
    }
}

/// A stand-in for gpsd on a loopback port: to its one client it sends a greeting and then, every 100 ms, a
/// TPV report of a 3-D fix time-stamped `stamp(n)` for the n-th report.
class ScriptedGpsd {
public:
    explicit ScriptedGpsd(std::function<std::string(int)> stamp) : stamp_(std::move(stamp)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        server_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~ScriptedGpsd() {
        server_.request_stop();
        ::shutdown(listener_, SHUT_RDWR);
        server_.join();
        ::close(listener_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void serve(std::stop_token stop) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        std::string lines =
            "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,"
            "\"proto_minor\":14}\r\n"
            "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/ttyACM0\"}]}\r\n"
            "{\"class\":\"WATCH\",\"enable\":true,\"json\":true}\r\n";
        for (int n = 0; !stop.stop_requested(); ++n) {
            lines += "{\"class\":\"TPV\",\"device\":\"/dev/ttyACM0\",\"mode\":3,\"time\":\"" + stamp_(n) +
                     "\",\"lat\":13.0827,\"lon\":80.2707,\"eph\":3.8}\r\n";
            if (::send(client, lines.data(), lines.size(), MSG_NOSIGNAL) < 0)
                break;
            lines.clear();
            std::this_thread::sleep_for(100ms);
        }
        ::close(client);
    }

    std::function<std::string(int)> stamp_;
    int listener_ = -1;
    int port_ = 0;
    std::jthread server_;
};

/// This computer's time now, as gpsd writes it.
std::string stampNow() {
    return fixTimeText(std::chrono::system_clock::now());
}

// A fix is judged by when it came: a time stamp that jumps, into the future or back, holds off no later
// fix, and a receiver that sends only its first epoch is told as the reason.
TEST(GpsdPositionSource, ATimeStampThatJumpsHoldsOffNoLaterFix) {
    {
        ScriptedGpsd gpsd(
            [](int n) { return n == 0 ? std::string("2099-01-01T00:00:00.000Z") : stampNow(); });
        GpsdPositionSource source = sourceFor(gpsd.address(), 3s);
        const SiteFix fix = source.waitForFix({});
        EXPECT_EQ(coordinateText(fix.latitude), "13.0827");
        EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - fix.time), 5s)
            << "the wrong stamp was taken";
    }
    {
        ScriptedGpsd gpsd([](int) { return std::string("2026-12-31T23:59:59.000Z"); });
        GpsdPositionSource source = sourceFor(gpsd.address(), 1s);
        EXPECT_EQ(failureOf(source).first,
                  "no fix after 1 s: gpsd delivered only the first epoch since connecting "
                  "(time-stamped 2026-12-31T23:59:59.000Z), which is only watched");
    }
}

// What libgps holds of a line is bounded; a peer that never ends one is told apart from one that closed.
TEST(GpsdPositionSource, AStreamWithoutLineEndsIsAClearErrorAtTheBound) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::jthread endless([listener] {
        const int client = ::accept(listener, nullptr, nullptr);
        const std::string bytes(1 << 16, 'x');
        // 10 MB at most, without a line end; the writes fail once the reader has gone.
        for (int sent = 0; client >= 0 && sent < 160; ++sent)
            if (::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0)
                break;
        if (client >= 0)
            ::close(client);
    });
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    GpsdPositionSource source = sourceFor(where, 20s);
    const auto [failure, took] = failureOf(source);
    EXPECT_EQ(failure,
              "gpsd on " + where + " sends no line ends: more than a report can hold came without one");
    EXPECT_LT(took, 5s);
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
}

TEST(GpsdPositionSource, GpsdNotRunningIsAClearErrorAtOnce) {
    const int port = testing::freeLocalPort();
    GpsdPositionSource source = sourceFor("127.0.0.1:" + std::to_string(port), 20s);
    EXPECT_EQ(source.description(), "gpsd on 127.0.0.1:" + std::to_string(port));
    const auto [failure, took] = failureOf(source);
    EXPECT_EQ(failure,
              "No GNSS receiver found: the gpsd service is not running on 127.0.0.1:" + std::to_string(port));
    EXPECT_LT(took, 1s);
}

/// A loopback listener whose accept queue is full and never drained: a connect to it gets no answer, as from
/// a host that drops every packet.
class SilentListener {
public:
    SilentListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
        EXPECT_EQ(::listen(listener_, 0), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length), 0);
        // Connects until one is left unanswered: the queue is full from then on.
        for (int n = 0; n < 16; ++n) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fillers_.push_back(filler);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
            pollfd answer{filler, POLLOUT, 0};
            if (::poll(&answer, 1, 200) == 0)
                return;
        }
        ADD_FAILURE() << "the listener still answers connects";
    }
    ~SilentListener() {
        for (const int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(ntohs(address_.sin_port)); }

private:
    int listener_ = -1;
    sockaddr_in address_{};
    std::vector<int> fillers_;
};

// A gpsd host that never answers the connect holds off neither a stop request nor the wait limit.
TEST(GpsdPositionSource, AConnectWithoutAnswerEndsOnAStopRequestOrAtTheWaitLimit) {
    SilentListener silent;
    struct Case {
        const char* what;
        std::chrono::milliseconds wait;
        bool stopped; // after 300 ms
        std::string failure;
        std::chrono::milliseconds shortest;
    };
    const Case cases[] = {
        {"stopped", 20s, true, "the wait for a GNSS fix was cancelled", 300ms},
        {"wait limit", 1s, false, "no fix after 1 s: gpsd on " + silent.address() + " does not answer", 1s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GpsdPositionSource source = sourceFor(silent.address(), c.wait);
        std::stop_source stop;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(300ms);
            if (c.stopped)
                stop.request_stop();
        });
        const auto [failure, took] = failureOf(source, stop.get_token());
        EXPECT_EQ(failure, c.failure);
        EXPECT_GE(took, c.shortest);
        EXPECT_LT(took, c.shortest + 700ms);
    }
}

TEST(GpsdPositionSource, AStopRequestEndsTheWaitSoon) {
    ReceiverEpochs searching;
    // With no fix to be had, nothing but the stop request can end the 20 s wait early.
    searching.fixDimensions = 0;
    GpsFake gpsd(searching);
    GpsdPositionSource source = sourceFor(gpsd.address(), 20s);
    std::stop_source stop;
    // Declared after `stop`, so it is destroyed first; a jthread joins in its destructor, which
    // keeps the captured reference valid while the thread runs.
    std::jthread stopper([&] {
        // Gives the wait time to begin, so that the request interrupts a wait in progress.
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    const auto [failure, took] = failureOf(source, stop.get_token());
    // Cancelling has its own text, so it can't be mistaken for a wait that ran out.
    EXPECT_EQ(failure, "the wait for a GNSS fix was cancelled");
    EXPECT_LT(took, 1s);
}

} // namespace
} // namespace survey
