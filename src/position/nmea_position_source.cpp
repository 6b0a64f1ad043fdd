/*
 * Waits for one acceptable position from an NMEA stream, over TCP or a serial port. The device
 * feeds Qt's NMEA reader, whose positions are turned into PositionReports and judged by the fix
 * rule, all within a local event loop in the calling thread. The slots share the local variables
 * of waitForFix: each records a fix, a failure, a refusal or a cancellation, and those that settle
 * the outcome quit the loop. A timer brings in the stop request and the deadline. After the loop,
 * a fix comes first, then cancellation, then a device failure, and last the text for a wait that
 * ran out.
 */
#include "nmea_position_source.h"

#include <QEventLoop>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <QTcpSocket>
#include <QTimer>

#if SURVEY_NMEA_SERIAL
#include <QSerialPort>
#elif SURVEY_NMEA_COM_PORT
#include "position/com_port_windows.h"
#endif

#include <cmath>
#include <limits>
#include <memory>

namespace survey {

namespace {

using std::chrono::system_clock;

constexpr auto pollSlice = std::chrono::milliseconds(100); // how soon a stop request is noticed

// What is held of the stream while it waits for a line end; a sentence is at most 82 characters, so a
// receiver that fills this without one sends no lines at all.
constexpr qint64 kBufferLimit = 64 * 1024;

std::string noLineEndsText(const NmeaAddress& address) {
    return "the receiver sends no line ends: " + address.text() + " sent " + std::to_string(kBufferLimit) +
           " bytes without one";
}

PositionReport reportOf(const QGeoPositionInfo& info, std::chrono::steady_clock::time_point arrival) {
    PositionReport report;
    const QGeoCoordinate coordinate = info.coordinate();
    switch (coordinate.type()) {
    case QGeoCoordinate::Coordinate3D:
        report.fixDimensions = 3;
        break;
    case QGeoCoordinate::Coordinate2D:
        report.fixDimensions = 2;
        break;
    // An invalid coordinate counts as no fix, so the rule refuses it.
    default:
        report.fixDimensions = 0;
    }
    report.latitude = coordinate.latitude();
    report.longitude = coordinate.longitude();
    // Not-a-number tells the rule that no error was reported; a 0 here would pass as a perfect
    // estimate.
    report.horizontalErrorM = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                  ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                  : std::numeric_limits<double>::quiet_NaN();
    // Freshness goes by the arrival here. The sentences' own time of day may lack a date, so this computer's
    // clock stands in for the time stamp: no clock difference is told for an NMEA receiver.
    report.time = system_clock::now();
    report.arrival = arrival;
    return report;
}

std::unique_ptr<QIODevice> openSerialPort(const NmeaAddress& address) {
#if SURVEY_NMEA_SERIAL
    auto port = std::make_unique<QSerialPort>(QString::fromStdString(address.port));
    port->setBaudRate(address.baud);
    // Bounds what the port holds to 65536 bytes, so a stream without line ends fills the buffer
    // and is caught in waitForFix instead of growing.
    port->setReadBufferSize(kBufferLimit);
    if (!port->open(QIODevice::ReadOnly))
        throw PositionError("cannot open the serial port " + address.port +
                            " (gnss/nmea): " + port->errorString().toStdString());
    return port;
#elif SURVEY_NMEA_COM_PORT
    auto port = std::make_unique<ComPort>(address.port, address.baud);
    // The port's own error text already names it and the reason, so it is passed on as it is.
    if (!port->open(QIODevice::ReadOnly))
        throw PositionError(port->errorString().toStdString());
    return port;
#else
    throw PositionError(
        "this build reads NMEA sentences over TCP only (gnss/nmea=tcp://host:port), not from the "
        "serial port " +
        address.port);
#endif
}

} // namespace

NmeaPositionSource::NmeaPositionSource(NmeaAddress address, FixRule rule)
    : address_(std::move(address)), rule_(rule) {}

std::string NmeaPositionSource::description() const {
    return "NMEA from " + address_.text();
}

SiteFix NmeaPositionSource::waitForFix(std::stop_token stop) {
    const auto deadline = std::chrono::steady_clock::now() + rule_.wait;
    QEventLoop loop;
    QNmeaPositionInfoSource source(QNmeaPositionInfoSource::RealTimeMode);
    std::unique_ptr<QIODevice> device;
    std::optional<std::string> failure;
    std::optional<std::string> lastRefusal;
    std::optional<SiteFix> fix;
    bool heard = false;
    bool cancelled = false;

    if (address_.kind == NmeaAddress::Kind::Tcp) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(kBufferLimit);
        // The reader needs an open device, and a TCP socket is open for reading only once
        // connected; a serial port is open already and starts further down.
        QObject::connect(socket.get(), &QTcpSocket::connected, &source, [&] { source.startUpdates(); });
        // The raw pointer is captured by value because the unique_ptr is moved into device below
        // and its variable ends with this block.
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop, [&, s = socket.get()] {
            failure = s->error() == QAbstractSocket::RemoteHostClosedError
                          ? "the NMEA stream " + address_.text() + " closed the connection"
                          : "cannot read the NMEA stream " + address_.text() + ": " +
                                s->errorString().toStdString();
            loop.quit();
        });
        // Returns before the connection is made, which leaves time to give the reader its device.
        // The port is dereferenced unchecked: a Tcp address must carry one.
        socket->connectToHost(QString::fromStdString(address_.endpoint.host),
                              static_cast<quint16>(*address_.endpoint.port), QIODevice::ReadOnly);
        device = std::move(socket);
    } else {
        device = openSerialPort(address_);
#if SURVEY_NMEA_COM_PORT
        QObject::connect(static_cast<ComPort*>(device.get()), &ComPort::readFailed, &loop,
                         [&](const QString& why) {
                             // A port that stopped answering brings no more fixes, so the wait
                             // ends now with the reason instead of at the deadline.
                             failure = why.toStdString();
                             loop.quit();
                         });
#endif
    }
    source.setDevice(device.get());
    if (address_.kind == NmeaAddress::Kind::Serial)
        source.startUpdates();
    // The reader takes its bytes on the same signal, whole lines only; this sees that bytes come, and ends
    // the wait when the buffer is full without a line end, which no later byte can bring.
    QObject::connect(device.get(), &QIODevice::readyRead, &loop, [&, d = device.get()] {
        // Set by any bytes, even ones that are not NMEA; it separates a silent receiver from one
        // that talks but gives no position.
        heard = true;
        // A full buffer that holds a whole line is only a backlog the reader can still work off.
        // The limit has room for about 799 sentences of 82 characters.
        if (d->bytesAvailable() >= kBufferLimit && !d->canReadLine()) {
            failure = noLineEndsText(address_);
            loop.quit();
        }
    });

    QObject::connect(&source, &QNmeaPositionInfoSource::positionUpdated, &loop,
                     [&](const QGeoPositionInfo& info) {
                         const auto arrival = std::chrono::steady_clock::now();
                         const PositionReport report = reportOf(info, arrival);
                         // Judged at the moment of arrival, so the age is zero and the rule's age
                         // limit refuses nothing here.
                         if (auto why = refusal(report, rule_, arrival)) {
                             // Overwritten by each later refusal, so the final text names the most
                             // recent one.
                             lastRefusal = std::move(why);
                             return;
                         }
                         // The report's own stamp is passed as the computer's time, which makes
                         // the clock difference zero. Unlike with gpsd, the first acceptable
                         // report is taken, with no epoch watched beforehand.
                         fix = siteFixOf(report, std::nullopt, *report.time);
                         loop.quit();
                     });
    QTimer poll;
    // A stop request does not wake the event loop by itself, so it is looked for at each tick and
    // noticed about 100 ms late at worst.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop.stop_requested())
            cancelled = true;
        if (cancelled || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    poll.start(pollSlice);
    // The slots capture locals by reference, which stay alive because this call returns only after
    // the loop has quit.
    loop.exec();
    source.stopUpdates();

    // Checked first, so a fix already taken is not lost to a cancellation or device error that
    // came with it.
    if (fix)
        return *fix;
    if (cancelled)
        throw PositionError("the wait for a GNSS fix was cancelled");
    if (failure)
        throw PositionError(*failure);
    // With no refusal recorded, the text says whether anything was heard: bytes without a position
    // point to the receiver, silence to the connection.
    if (!lastRefusal)
        lastRefusal =
            heard ? "the receiver reports no fix" : "no NMEA sentences arrived from " + address_.text();
    throw PositionError(noFixText(rule_, lastRefusal));
}

} // namespace survey
