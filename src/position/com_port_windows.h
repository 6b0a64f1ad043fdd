#pragma once

#include <QByteArray>
#include <QIODevice>

#include <mutex>
#include <string>
#include <thread>

namespace survey {

/// A Windows COM port (the serial port of a USB or Bluetooth receiver) read through the Win32 API at a given
/// baud rate, 8 data bits, no parity, one stop bit. A thread of its own takes what the port sends and hands
/// it over with readyRead in the device's thread. Read-only.
class ComPort final : public QIODevice {
    Q_OBJECT

public:
    /// A closed port: `name` as the crew writes it ("COM3", "COM12" or "\\.\COM12"), `baud` in bits per
    /// second.
    ComPort(std::string name, int baud);
    ~ComPort() override;

    /// Opens the port read-only and starts reading. On failure returns false and errorString() says why in
    /// the crew's words: "cannot open COM3: the port does not exist", "... the port is in use".
    bool open(OpenMode mode) override;
    /// Stops reading and closes the port; what was received and not yet read is dropped.
    void close() override;
    /// True: a port is a stream.
    bool isSequential() const override { return true; }
    /// Bytes received and not yet read.
    qint64 bytesAvailable() const override;
    /// True when a whole line was received.
    bool canReadLine() const override;

signals:
    /// The open port stopped answering (the receiver was unplugged, its driver failed); `why` says so.
    void readFailed(const QString& why);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    void readUntilStopped(std::stop_token stop);
    void announceReceived();
    void announceFailure(const std::string& why);

    std::string name_;
    int baud_;
    void* handle_ = nullptr; // the Win32 HANDLE while open
    mutable std::mutex mutex_;
    QByteArray received_;          // guarded by mutex_
    bool announcePending_ = false; // guarded by mutex_
    std::jthread reader_;
};

} // namespace survey
