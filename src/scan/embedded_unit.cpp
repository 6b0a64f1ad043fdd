/*
 * Answers HTTP requests on a loopback port from its own thread, with a pipe as the stop signal.
 * The constructor opens the pipe and the listener, then starts the thread, which polls both and
 * handles one client at a time. The destructor writes one byte to the pipe, joins the thread and
 * only then closes the descriptors. That byte is not read back, so the pipe stays readable and
 * ends both an answer in progress and the accept loop around it.
 */
#include "embedded_unit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace survey {

namespace {

[[noreturn]] void failWithErrno(const char* what) {
    throw std::runtime_error(std::string("embedded unit: ") + what + ": " + std::strerror(errno));
}

// Setting the descriptor to -1 makes a repeated call harmless and lets cleanup skip one that was
// not opened.
void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

EmbeddedUnit::EmbeddedUnit() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        failWithErrno("pipe");
    stopRead_ = pipeEnds[0];
    stopWrite_ = pipeEnds[1];
    // A constructor that throws gets no destructor call, so what was opened so far has to be
    // closed here.
    try {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            failWithErrno("socket");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            failWithErrno("bind");
        if (::listen(listener_, 8) != 0)
            failWithErrno("listen");
        socklen_t length = sizeof local;
        // Port 0 let the system choose at bind; the chosen port is read back here for address().
        if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            failWithErrno("getsockname");
        port_ = ntohs(local.sin_port);
        // Started last, because the thread uses listener_ and stopRead_ at once.
        thread_ = std::thread([this] { serve(); });
    } catch (...) {
        closeIfOpen(listener_);
        closeIfOpen(stopRead_);
        closeIfOpen(stopWrite_);
        throw;
    }
}

EmbeddedUnit::~EmbeddedUnit() {
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(stopWrite_, &stop, 1);
    // The thread still polls these descriptors until it returns, so closing them must wait for the
    // join.
    thread_.join();
    closeIfOpen(listener_);
    closeIfOpen(stopRead_);
    closeIfOpen(stopWrite_);
}

std::string EmbeddedUnit::address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void EmbeddedUnit::serve() {
    for (;;) {
        pollfd watched[2] = {{stopRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listener, so a stop wins over a connection that is already waiting.
        if (watched[0].revents != 0)
            return;
        if ((watched[1].revents & POLLIN) == 0)
            continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answer(client);
        ::close(client);
    }
}

// Reads the request head (up to the blank line), then sends the fixed reply. Gives up on a client that
// stays silent too long, and at once when the unit is stopped.
void EmbeddedUnit::answer(int client) {
    std::string request;
    // The whole text is searched after each read, since the blank line may arrive split over two
    // reads.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd watched[2] = {{stopRead_, POLLIN, 0}, {client, POLLIN, 0}};
        if (::poll(watched, 2, requestTimeoutMs) <= 0 || watched[0].revents != 0)
            return;
        char buffer[1024];
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
        // Bounds the memory used for a client that keeps sending without a blank line.
        if (request.size() > 64 * 1024)
            return;
    }
    std::size_t sent = 0;
    // Leaves out the array's terminating zero, which is not part of the reply.
    const std::size_t length = sizeof reply - 1;
    while (sent < length) {
        // Without MSG_NOSIGNAL, a client that has hung up could end the process with SIGPIPE. A
        // send may take only part, hence the offset.
        const ssize_t put = ::send(client, reply + sent, length - sent, MSG_NOSIGNAL);
        if (put <= 0)
            return;
        sent += static_cast<std::size_t>(put);
    }
}

} // namespace survey
