#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace survey::testing {

/// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call.
inline int freeLocalPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free local port");
    ::close(probe);
    return ntohs(address.sin_port);
}

/// Whether something accepts TCP connections on 127.0.0.1:`port`.
inline bool portAccepts(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return accepted;
}

/// What the receiver says in each epoch of a log.
struct ReceiverEpochs {
    int fixDimensions = 3;                   // 3 or 2; 0: searching, no fix
    std::string latitude = "1304.96200,N";   // NMEA ddmm.mmmmm,hemisphere: 13.0827
    std::string longitude = "08016.24200,E"; // dddmm.mmmmm,hemisphere: 80.2707
    double hdop = 0.2;                       // gpsd turns this into its error estimate (x 19 m)
    // The first epoch's time, from now: a little ahead, so that the epochs gpsd reads after a slow start of
    // gpsfake are still fresh by the computer's clock.
    std::chrono::seconds clockOffset{10};
    int epochs = 120; // one second apart, replayed at about that pace
};

/// NMEA sentences of a receiver at 1 Hz, six per epoch (RMC, GGA, GSA, three GSV with nine satellites).
inline std::vector<std::string> nmeaLog(const ReceiverEpochs& receiver) {
    const auto sentence = [](const std::string& body) {
        unsigned checksum = 0;
        for (const unsigned char c : body)
            checksum ^= c;
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X", checksum);
        return "$" + body + tail;
    };
    std::vector<std::string> lines;
    const auto start = std::chrono::system_clock::now() + receiver.clockOffset;
    for (int k = 0; k < receiver.epochs; ++k) {
        const std::time_t when = std::chrono::system_clock::to_time_t(start + std::chrono::seconds(k));
        std::tm utc{};
        gmtime_r(&when, &utc);
        char time[16];
        char date[16];
        std::strftime(time, sizeof time, "%H%M%S.00", &utc);
        std::strftime(date, sizeof date, "%d%m%y", &utc);
        char hdop[16];
        std::snprintf(hdop, sizeof hdop, "%.1f", receiver.hdop);
        const std::string position = receiver.latitude + "," + receiver.longitude;
        if (receiver.fixDimensions >= 2) {
            lines.push_back(
                sentence("GPRMC," + std::string(time) + ",A," + position + ",0.0,0.0," + date + ",,,A"));
            const std::string altitude = receiver.fixDimensions == 3 ? "12.0" : ""; // gpsd takes 3-D from it
            lines.push_back(sentence("GPGGA," + std::string(time) + "," + position + ",1,09," + hdop + "," +
                                     altitude + ",M,-90.0,M,,"));
            lines.push_back(sentence("GPGSA,A," + std::to_string(receiver.fixDimensions) +
                                     ",01,02,03,04,05,06,07,08,09,,,,1.5," + hdop + ",1.2"));
        } else {
            lines.push_back(sentence("GPRMC," + std::string(time) + ",V,,,,,,," + date + ",,,N"));
            lines.push_back(sentence("GPGGA," + std::string(time) + ",,,,,0,00,99.9,,M,,M,,"));
            lines.push_back(sentence("GPGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9"));
        }
        lines.push_back(sentence("GPGSV,3,1,09,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45"));
        lines.push_back(sentence("GPGSV,3,2,09,05,40,083,46,06,17,308,41,07,07,344,39,08,22,228,45"));
        lines.push_back(sentence("GPGSV,3,3,09,09,40,083,46"));
    }
    return lines;
}

/// A real gpsd on a free local port, fed by gpsfake with a log that it replays in a loop at about one epoch
/// a second. Stopped when the object goes.
class GpsFake {
public:
    explicit GpsFake(const ReceiverEpochs& receiver) : port_(freeLocalPort()) {
        const std::filesystem::path log = folder_.path() / "receiver.nmea";
        {
            std::ofstream out(log);
            for (const auto& line : nmeaLog(receiver))
                out << line << "\r\n";
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(folder_.path().string())); // its control socket
        process_.setProcessEnvironment(environment);
        // Should the test die without the destructor, gpsfake is told to end too; it stops its gpsd on that
        // signal, so no daemon outlives a crashed test.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start("gpsfake", {"-q", "-c", "0.17", "-P", QString::number(port_),
                                   QString::fromStdString(log.string())});
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("cannot start gpsfake: " + process_.errorString().toStdString());
        for (int tries = 0; !portAccepts(port_); ++tries) {
            if (tries == 200 || process_.state() != QProcess::Running)
                throw std::runtime_error("gpsd under gpsfake did not start listening on port " +
                                         std::to_string(port_) + ": " +
                                         process_.readAllStandardError().toStdString());
            QThread::msleep(25);
        }
    }
    ~GpsFake() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    GpsFake(const GpsFake&) = delete;
    GpsFake& operator=(const GpsFake&) = delete;

    int port() const { return port_; }
    /// The gnss/gpsd setting that reaches this daemon.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    TempDir folder_;
    int port_;
    QProcess process_;
};

} // namespace survey::testing
