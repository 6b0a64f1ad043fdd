// The NMEA reader against sentences from a loopback TCP server, and through a pseudo-terminal standing
// in for a receiver's serial port: on POSIX systems directly, under wine as a COM port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "position/nmea_position_source.h"

#ifdef _WIN32
#include "position/com_port_windows.h"
#endif

namespace survey {
namespace {

using namespace std::chrono_literals;

/// `body` (between '$' and '*') as a sentence with its checksum and line end.
std::string sentence(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

/// One epoch of a receiver at 52.5 N, 13.25 E (RMC and GGA at the current UTC time); `quality` 0 is no fix.
std::string epoch(int quality) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string time = now.toString("hhmmss.zzz").left(9).toStdString();
    const std::string date = now.toString("ddMMyy").toStdString();
    const std::string status = quality > 0 ? "A" : "V";
    return sentence("GPRMC," + time + "," + status + ",5230.000,N,01315.000,E,0.0,0.0," + date + ",,,A") +
           sentence("GPGGA," + time + ",5230.000,N,01315.000,E," + std::to_string(quality) +
                    ",08,0.9,35.0,M,45.0,M,,");
}

/// A receiver's stream served on a loopback port: each connection gets an epoch every 200 ms.
class NmeaServer {
public:
    explicit NmeaServer(int quality) : quality_(quality) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                auto* timer = new QTimer(client);
                QObject::connect(timer, &QTimer::timeout, client, [this, client] {
                    client->write(QByteArray::fromStdString(epoch(quality_)));
                });
                timer->start(200);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }
    std::string address() const { return "tcp://127.0.0.1:" + std::to_string(server_.serverPort()); }

private:
    int quality_;
    QTcpServer server_;
};

FixRule quickRule() {
    FixRule rule;
    rule.wait = 3s;
    return rule;
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PositionError& error) {
        return error.what();
    }
    return "";
}

TEST(NmeaOverTcp, TakesTheFixFromALoopbackStream) {
    NmeaServer server(1);
    NmeaPositionSource source(parseNmeaAddress(server.address(), 4800), quickRule());
    const auto before = std::chrono::system_clock::now();
    const SiteFix fix = source.waitForFix({});
    EXPECT_NEAR(fix.latitude, 52.5, 1e-9);
    EXPECT_NEAR(fix.longitude, 13.25, 1e-9);
    EXPECT_EQ(fix.mode, FixMode::ThreeD);
    EXPECT_GE(fix.time, before) << "the fix's age counts from its arrival";
}

TEST(NmeaOverTcp, EachFailureSaysWhy) {
    NmeaServer noFix(0);
    FixRule rule = quickRule();
    rule.wait = 1s;
    EXPECT_EQ(
        failureOf([&] { NmeaPositionSource(parseNmeaAddress(noFix.address(), 4800), rule).waitForFix({}); }),
        "no fix after 1 s: the receiver reports no fix");

    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const std::string silentAddress = "tcp://127.0.0.1:" + std::to_string(silent.serverPort());
    EXPECT_EQ(
        failureOf([&] { NmeaPositionSource(parseNmeaAddress(silentAddress, 4800), rule).waitForFix({}); }),
        "no fix after 1 s: no NMEA sentences arrived from " + silentAddress);

    const std::string closed = "tcp://127.0.0.1:" + std::to_string(silent.serverPort());
    silent.close();
    EXPECT_NE(failureOf([&] {
                  NmeaPositionSource(parseNmeaAddress(closed, 4800), rule).waitForFix({});
              }).find("cannot read the NMEA stream " + closed),
              std::string::npos);
}

// A stream that never ends a line is held only up to a bound, and the wait ends there, saying why.
TEST(NmeaOverTcp, AStreamWithoutLineEndsEndsTheWaitAtTheBound) {
    QTcpServer endless;
    ASSERT_TRUE(endless.listen(QHostAddress::LocalHost));
    QObject::connect(&endless, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* client = endless.nextPendingConnection())
            client->write(QByteArray(10 << 20, 'x')); // 10 MB, no line end
    });
    const std::string address = "tcp://127.0.0.1:" + std::to_string(endless.serverPort());
    FixRule rule = quickRule();
    rule.wait = 20s;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { NmeaPositionSource(parseNmeaAddress(address, 4800), rule).waitForFix({}); }),
              "the receiver sends no line ends: " + address + " sent 65536 bytes without one");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the wait went on after the bound";
}

TEST(NmeaAddress, NamesATcpStreamOrASerialPort) {
    const NmeaAddress tcp = parseNmeaAddress("tcp://[::1]:10110", 4800);
    EXPECT_EQ(tcp.kind, NmeaAddress::Kind::Tcp);
    EXPECT_EQ(tcp.text(), "tcp://[::1]:10110");
    const NmeaAddress com = parseNmeaAddress("COM3", 9600);
    EXPECT_EQ(com.kind, NmeaAddress::Kind::Serial);
    EXPECT_EQ(com.text(), "COM3 at 9600 baud");
    EXPECT_NE(failureOf([] { parseNmeaAddress("tcp://phone.local", 4800); }).find("names no port"),
              std::string::npos);
    EXPECT_NE(failureOf([] { parseNmeaAddress("tcp://", 4800); }).find("is not tcp://host:port"),
              std::string::npos);
    EXPECT_NE(failureOf([] { parseNmeaAddress("", 4800); }).find("gnss/nmea is empty"), std::string::npos);
}

#ifndef _WIN32
// A pseudo-terminal pair: the program opens the terminal side as its serial port, the test writes the
// receiver's sentences into the other side.
TEST(NmeaOverSerial, TakesTheFixThroughAPseudoTerminal) {
    const int receiver = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(receiver, 0);
    ASSERT_EQ(grantpt(receiver), 0);
    ASSERT_EQ(unlockpt(receiver), 0);
    const std::string port = ptsname(receiver);
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [receiver] {
        const std::string bytes = epoch(1);
        EXPECT_EQ(write(receiver, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    });
    feed.start(200);
    NmeaPositionSource source(parseNmeaAddress(port, 9600), quickRule());
    EXPECT_EQ(source.description(), "NMEA from " + port + " at 9600 baud");
    const SiteFix fix = source.waitForFix({});
    EXPECT_NEAR(fix.latitude, 52.5, 1e-9);
    EXPECT_NEAR(fix.longitude, 13.25, 1e-9);
    feed.stop();
    close(receiver);

    EXPECT_NE(
        failureOf([] {
            NmeaPositionSource(parseNmeaAddress("/dev/nonexistent-tty", 4800), quickRule()).waitForFix({});
        }).find("cannot open the serial port /dev/nonexistent-tty"),
        std::string::npos);
}
#endif

#ifdef _WIN32
// A receiver on a COM port: com_port_receiver.py maps the port named in SURVEY_TEST_COM_PORT to a
// pseudo-terminal under wine and writes the receiver's sentences into it.
TEST(NmeaOverComPort, TakesTheFixThroughTheReceiversPort) {
    const char* given = std::getenv("SURVEY_TEST_COM_PORT");
    if (!given)
        GTEST_SKIP() << "no receiver on a COM port: run this through com_port_receiver.py";
    const std::string port = given;
    NmeaPositionSource source(parseNmeaAddress(port, 9600), quickRule());
    EXPECT_EQ(source.description(), "NMEA from " + port + " at 9600 baud");
    const SiteFix fix = source.waitForFix({});
    EXPECT_NEAR(fix.latitude, 52.5, 1e-9);
    EXPECT_NEAR(fix.longitude, 13.25, 1e-9);
    EXPECT_EQ(fix.mode, FixMode::ThreeD);

    // The port alone hands over whole lines, and is free again once closed.
    for (int round = 1; round <= 2; ++round) {
        ComPort device(port, 4800);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly)) << device.errorString().toStdString();
        QEventLoop loop;
        QObject::connect(&device, &QIODevice::readyRead, &loop, [&] {
            if (device.canReadLine())
                loop.quit();
        });
        QTimer::singleShot(3s, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(device.canReadLine()) << "round " << round << ": no line within 3 s";
        const QByteArray line = device.readLine();
        // A sentence's end as the receiver sent it: checksum, carriage return, line feed.
        ASSERT_GE(line.size(), 5) << line.toStdString();
        EXPECT_EQ(line.at(line.size() - 5), '*') << line.toStdString();
        EXPECT_TRUE(line.endsWith("\r\n")) << line.toStdString();
        device.close();
        EXPECT_FALSE(device.isOpen());
    }
}

TEST(NmeaOverComPort, AMissingPortIsNamed) {
    EXPECT_EQ(
        failureOf([] { NmeaPositionSource(parseNmeaAddress("COM199", 4800), quickRule()).waitForFix({}); }),
        "cannot open COM199: the port does not exist");
    ComPort port("COM199", 4800);
    EXPECT_FALSE(port.open(QIODevice::ReadWrite));
    EXPECT_EQ(port.errorString().toStdString(), "cannot open COM199: a receiver's port is only read");
}
#endif

} // namespace
} // namespace survey

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
