#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/errors.h"

namespace survey {

/// A probe of the unit that did not get a 2xx answer with a whole body.
class ProbeError : public EnvironmentError {
public:
    using EnvironmentError::EnvironmentError;
};

/// A probe that got no answer at all: no connection, or none within the time limit.
class NoAnswerError : public ProbeError {
public:
    using ProbeError::ProbeError;
};

/// How long a probe may take to connect, and in all.
struct ProbeLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds total;
};

/// The largest reply body a probe takes; a longer one fails the probe.
inline constexpr std::size_t probeBodyLimit = 64 * 1024;

/// Both limits set to `timeoutSeconds`, rounded to whole milliseconds (at least 1).
ProbeLimits probeLimits(double timeoutSeconds);

/// One HTTP GET of `url` (http or https only) without following redirects; returns the whole reply body as
/// bytes. The whole request, transfer included, ends within `limits.total`. No proxy is used, whatever the
/// environment names.
/// Throws ProbeError when the address is not http(s), no connection is made, the connection is refused,
/// reset or times out, the read breaks off, the answer is not an HTTP reply (HTTP/0.9, a status that is not
/// three digits, random bytes) or its header is over curl's limit, the body is longer than probeBodyLimit,
/// or the status is outside 200..299 (1xx and 3xx included).
std::string httpGet(const std::string& url, const ProbeLimits& limits);

} // namespace survey
