#pragma once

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
    void serve();
    void answer(int client);

    int listener_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
};

} // namespace survey
