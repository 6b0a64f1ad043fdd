#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace survey::testing {

/// What a TestHttpServer does once it has read a request.
enum class ServerBehaviour {
    Reply,   // sends the canned reply bytes and closes
    Silent,  // keeps the connection open and never answers
    Reset,   // aborts the connection (TCP RST)
    Endless, // sends the canned reply bytes, then more body bytes as fast as they are taken, without end
    Trickle, // sends the canned reply bytes, then one body byte every 50 ms, without end
};

/// When a TestHttpServer starts to answer.
struct ServerStart {
    /// Until then its port refuses connections, as a unit's does while its web server starts.
    std::chrono::milliseconds listenAfter{0};
    /// The first this many requests are read and then the connection is closed without a reply.
    int unansweredRequests = 0;
};

/// A one-thread HTTP server on 127.0.0.1 that answers every request the same way, for probing.
class TestHttpServer {
public:
    explicit TestHttpServer(std::string reply, ServerBehaviour behaviour = ServerBehaviour::Reply,
                            ServerStart start = {})
        : reply_(std::move(reply)), behaviour_(behaviour), start_(start) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        stopRead_ = ends[0];
        stopWrite_ = ends[1];
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            (start_.listenAfter.count() == 0 && ::listen(listener_, 8) != 0) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            throw std::runtime_error("cannot set up the test server");
        port_ = ntohs(local.sin_port);
        thread_ = std::thread([this] {
            // A socket that is bound but does not listen refuses connections.
            if (start_.listenAfter.count() > 0 &&
                (stoppedWithin(start_.listenAfter) || ::listen(listener_, 8) != 0))
                return;
            serve();
        });
    }
    ~TestHttpServer() {
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write(stopWrite_, &stop, 1);
        thread_.join();
        ::close(listener_);
        ::close(stopRead_);
        ::close(stopWrite_);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    /// How many requests have been read completely.
    int requests() const { return requests_; }

    /// An address where nothing listens: a port that was just bound and released.
    static std::string closedPortUrl() {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
        ::close(probe);
        return "http://127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "/";
    }

private:
    bool stopped(int fd, int timeoutMs) const {
        pollfd watched[2] = {{stopRead_, POLLIN, 0}, {fd, POLLIN, 0}};
        ::poll(watched, 2, timeoutMs);
        return watched[0].revents != 0;
    }

    bool stoppedWithin(std::chrono::milliseconds wait) const {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
            if (stopped(-1, static_cast<int>(left.count())))
                return true;
        }
        return false;
    }

    void serve() {
        while (!stopped(listener_, -1)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            handle(client);
            ::close(client);
        }
    }

    void handle(int client) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (stopped(client, -1))
                return;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        if (++requests_ <= start_.unansweredRequests)
            return;
        if (behaviour_ == ServerBehaviour::Silent) {
            while (!stopped(client, -1) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        } else if (behaviour_ == ServerBehaviour::Reset) {
            const linger abort{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        } else {
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (behaviour_ == ServerBehaviour::Endless || behaviour_ == ServerBehaviour::Trickle)
                sendWithoutEnd(client, behaviour_ == ServerBehaviour::Trickle);
        }
    }

    // Until the client goes away or the server stops.
    void sendWithoutEnd(int client, bool slowly) {
        const std::string chunk(slowly ? 1 : 65536, 'z');
        for (;;) {
            pollfd watched[2] = {{stopRead_, POLLIN, 0}, {client, POLLOUT, 0}};
            ::poll(watched, slowly ? 1 : 2, slowly ? 50 : -1);
            if (watched[0].revents != 0 || (watched[1].revents & (POLLERR | POLLHUP)) != 0)
                return;
            const ssize_t sent = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return;
        }
    }

    std::string reply_;
    ServerBehaviour behaviour_;
    ServerStart start_;
    int listener_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    unsigned short port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

/// A complete HTTP/1.1 reply with the given status line and body.
inline std::string httpReply(const std::string& status, const std::string& body,
                             const std::string& extraHeaders = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace survey::testing
