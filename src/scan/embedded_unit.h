#pragma once

#include <cstdint>
#include <string>
#include <thread>

namespace survey {

/// A stand-in for the survey unit: an HTTP responder on 127.0.0.1 at a port chosen by the system that
/// answers every request with status 200 and the body "OK". It serves on its own thread, so it answers
/// while the caller is blocked in a request, and it stops when the object goes.
class EmbeddedUnit {
public:
    /// Starts listening; throws std::runtime_error when no socket can be set up.
    EmbeddedUnit();
    ~EmbeddedUnit();
    EmbeddedUnit(const EmbeddedUnit&) = delete;
    EmbeddedUnit& operator=(const EmbeddedUnit&) = delete;

    /// The unit's HTTP root, e.g. "http://127.0.0.1:40123/".
    std::string address() const;

private:
    // The answer to every request, and how long one client may take to send its request before it is
    // dropped.
    static constexpr char reply[] = "HTTP/1.1 200 OK\r\n"
                                    "Content-Type: text/plain\r\n"
                                    "Content-Length: 2\r\n"
                                    "Connection: close\r\n"
                                    "\r\n"
                                    "OK";
    static constexpr int requestTimeoutMs = 5000;

    void serve();

#ifdef _WIN32
    using Socket = std::uintptr_t; // a Winsock SOCKET
    static constexpr Socket noSocket = ~Socket{0};
#else
    using Socket = int;
    static constexpr Socket noSocket = -1;
#endif
    void answer(Socket client);
    Socket listener_ = noSocket;
    Socket stopRead_ = noSocket; // becomes readable when the unit is to stop
    Socket stopWrite_ = noSocket;
    unsigned short port_ = 0;
    std::thread thread_;
};

} // namespace survey
