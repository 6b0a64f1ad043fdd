/*
 * Checks how PositionRequest passes a receiver's fix or failure on as Qt signals, using a fake
 * source whose fix, delay and failure text the tests set. The first test lets the event loop run
 * inside QSignalSpy::wait, gets a fix, then starts the same request again for a failure. The
 * second destroys the request during a long wait and checks that the source was stopped and no
 * signal arrived.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include "position/position_request.h"
#include "support/fake_position_source.h"

namespace survey {
namespace {

using namespace std::chrono_literals;
using testing::FakePositionSource;

SiteFix someFix() {
    SiteFix fix;
    fix.latitude = 13.0827;
    fix.longitude = 80.2707;
    fix.mode = FixMode::ThreeD;
    return fix;
}

TEST(PositionRequest, ReportsTheFixThroughTheEventLoopWithoutBlockingIt) {
    auto source = std::make_shared<FakePositionSource>();
    source->fix = someFix();
    source->delay = 300ms;
    PositionRequest request(source);
    QSignalSpy found(&request, &PositionRequest::fixFound);
    QSignalSpy failed(&request, &PositionRequest::fixFailed);

    // The 100 ms limit lies well under the source's 300 ms delay, so a start that waited for the
    // fix would exceed it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(request.start());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms) << "start waited for the fix";
    EXPECT_TRUE(request.running());
    EXPECT_FALSE(request.start()) << "a second wait started while one runs";

    ASSERT_TRUE(found.wait(5000));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(found.at(0).at(0).value<SiteFix>().latitude, 13.0827);
    EXPECT_FALSE(request.running());
    EXPECT_EQ(source->waits, 1);

    // The request can be used again, and a failure comes with its reason.
    source->fix.reset();
    source->failure = "gpsd is not running on localhost:2947";
    ASSERT_TRUE(request.start());
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "gpsd is not running on localhost:2947");
    EXPECT_EQ(found.count(), 1);
}

TEST(PositionRequest, GoingAwayStopsTheWaitAndReportsNothing) {
    auto source = std::make_shared<FakePositionSource>();
    source->fix = someFix();
    source->delay = 10s;
    bool reported = false;
    auto request = std::make_unique<PositionRequest>(source);
    QObject::connect(request.get(), &PositionRequest::fixFound, [&] { reported = true; });
    QObject::connect(request.get(), &PositionRequest::fixFailed, [&] { reported = true; });
    ASSERT_TRUE(request->start());
    // Lets the wait get under way, so the reset below falls inside the 10 s delay.
    std::this_thread::sleep_for(50ms);

    const auto leaving = std::chrono::steady_clock::now();
    request.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - leaving, 500ms) << "closing waited for the receiver";
    EXPECT_TRUE(source->stopped);
    // Runs the event loop once more, so a report still queued there would arrive before the flag
    // is read.
    QTest::qWait(100);
    EXPECT_FALSE(reported);
}

} // namespace
} // namespace survey
