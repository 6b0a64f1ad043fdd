#include "com_port_windows.h"

#include <QMetaObject>
#include <QString>

#include <windows.h>

#include <cstring>

namespace survey {

namespace {

// A read returns what has arrived at once, or nothing after this long, so that closing waits no longer.
constexpr DWORD readSliceMs = 100;

std::string systemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "Windows error " + std::to_string(code);
    std::string result = QString::fromWCharArray(text, static_cast<int>(length)).trimmed().toStdString();
    LocalFree(text);
    return result;
}

std::string openFailureText(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "the port does not exist";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "the port is in use";
    default:
        return systemText(code);
    }
}

/// "COM12" as the device path Windows opens, "\\.\COM12" (which ports above COM9 need).
std::wstring devicePath(const std::string& name) {
    const QString given = QString::fromStdString(name);
    const QString path =
        given.startsWith(QLatin1String("\\\\.\\")) ? given : QLatin1String("\\\\.\\") + given;
    return path.toStdWString();
}

bool setLine(HANDLE port, int baud) {
    DCB line{};
    line.DCBlength = sizeof line;
    if (!GetCommState(port, &line))
        return false;
    line.BaudRate = static_cast<DWORD>(baud);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    // A receiver only talks; no handshake lines to wait on, but DTR raised as a terminal would.
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fNull = FALSE;
    // A framing error on a noisy line must not stop every later read.
    line.fAbortOnError = FALSE;
    return SetCommState(port, &line) != 0;
}

bool setPromptReads(HANDLE port) {
    COMMTIMEOUTS timeouts{};
    // With these three, a read returns as soon as a byte is there, or empty after readSliceMs.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = readSliceMs;
    return SetCommTimeouts(port, &timeouts) != 0;
}

} // namespace

ComPort::ComPort(std::string name, int baud) : name_(std::move(name)), baud_(baud) {}

ComPort::~ComPort() {
    close();
}

bool ComPort::open(OpenMode mode) {
    if (isOpen())
        return true;
    if ((mode & QIODevice::ReadWrite) != QIODevice::ReadOnly) {
        setErrorString(QString::fromStdString("cannot open " + name_ + ": a receiver's port is only read"));
        return false;
    }
    HANDLE port = CreateFileW(devicePath(name_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        setErrorString(
            QString::fromStdString("cannot open " + name_ + ": " + openFailureText(GetLastError())));
        return false;
    }
    if (!setLine(port, baud_)) {
        const DWORD code = GetLastError();
        CloseHandle(port);
        setErrorString(QString::fromStdString("cannot set " + name_ + " to " + std::to_string(baud_) +
                                              " baud: " + systemText(code)));
        return false;
    }
    if (!setPromptReads(port)) {
        const DWORD code = GetLastError();
        CloseHandle(port);
        setErrorString(
            QString::fromStdString("cannot set the read timeouts of " + name_ + ": " + systemText(code)));
        return false;
    }
    PurgeComm(port, PURGE_RXCLEAR);
    handle_ = port;
    QIODevice::open(mode | QIODevice::Unbuffered);
    reader_ = std::jthread([this](std::stop_token stop) { readUntilStopped(stop); });
    return true;
}

void ComPort::close() {
    if (reader_.joinable()) {
        reader_.request_stop();
        // A read ends within one slice anyway; a driver that holds it longer is told to give it up.
        CancelIoEx(static_cast<HANDLE>(handle_), nullptr);
        reader_.join();
    }
    if (handle_) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        received_.clear();
    }
    if (isOpen())
        QIODevice::close();
}

qint64 ComPort::bytesAvailable() const {
    std::lock_guard lock(mutex_);
    return received_.size() + QIODevice::bytesAvailable();
}

bool ComPort::canReadLine() const {
    {
        std::lock_guard lock(mutex_);
        if (received_.contains('\n'))
            return true;
    }
    return QIODevice::canReadLine();
}

qint64 ComPort::readData(char* data, qint64 maxSize) {
    std::lock_guard lock(mutex_);
    const qint64 count = qMin(maxSize, static_cast<qint64>(received_.size()));
    std::memcpy(data, received_.constData(), static_cast<size_t>(count));
    received_.remove(0, count);
    return count;
}

qint64 ComPort::writeData(const char*, qint64) {
    return -1;
}

void ComPort::readUntilStopped(std::stop_token stop) {
    const auto port = static_cast<HANDLE>(handle_);
    char chunk[1024];
    while (!stop.stop_requested()) {
        DWORD got = 0;
        if (!ReadFile(port, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (!stop.stop_requested())
                announceFailure(name_ + " stopped answering: " + systemText(code));
            return;
        }
        if (got == 0)
            continue;
        bool announce = false;
        {
            std::lock_guard lock(mutex_);
            received_.append(chunk, static_cast<qsizetype>(got));
            announce = !announcePending_;
            announcePending_ = true;
        }
        if (announce)
            announceReceived();
    }
}

// Runs in the reader's thread; readyRead is sent in the device's own thread. A call still queued when the
// device is destroyed is dropped with it.
void ComPort::announceReceived() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                std::lock_guard lock(mutex_);
                announcePending_ = false;
            }
            if (isOpen())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

void ComPort::announceFailure(const std::string& why) {
    QMetaObject::invokeMethod(
        this,
        [this, why = QString::fromStdString(why)] {
            setErrorString(why);
            emit readFailed(why);
        },
        Qt::QueuedConnection);
}

} // namespace survey
