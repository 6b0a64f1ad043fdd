#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace survey {

/// A probe of the unit that did not get a 2xx answer with a whole body.
class ProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How long a probe may take to connect, and in all.
struct ProbeLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds total;
};

/// The probe time limit used when `unit/probe_timeout_s` is not set, in seconds.
inline constexpr double defaultProbeTimeoutSeconds = 10.0;

/// Both limits set to `timeoutSeconds`, or to the default when it has no value.
ProbeLimits probeLimits(const std::optional<double>& timeoutSeconds);

/// One HTTP GET of `url` without following redirects; returns the whole reply body as bytes.
/// Throws ProbeError when no connection is made, the connection is refused, reset or times out, the read
/// breaks off, or the status is outside 200..299 (3xx included).
std::string httpGet(const std::string& url, const ProbeLimits& limits);

} // namespace survey
