#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>

// What every transfer of ours over libcurl shares: the library started once per process, the easy handle
// that cleans itself up, and the options no transfer may differ in. Failures come back as curl's codes for
// the caller to describe in its own words.

namespace survey {

/// How long a transfer may take to connect, and in all.
struct TransferLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds total;
};

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

/// A libcurl easy handle, cleaned up when it goes.
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

/// Starts libcurl for this process on the first call; every later call gives the first call's result.
CURLcode startCurl();

/// A new easy handle; null when curl cannot make one. Call startCurl first.
CurlEasy makeCurlEasy();

/// Sets the options every transfer shares: no signals (transfers run off the main thread), `limits`,
/// verification of the peer's certificate and host name for TLS, `errorBuffer` (CURL_ERROR_SIZE bytes,
/// living as long as the handle) for curl's own description of a failure, and an end of the transfer as soon
/// as the calling thread's cancellation (core/cancellation.h) is asked for: its sockets are shut down and it
/// fails at once. Returns the first failure.
CURLcode setCommonOptions(CURL* easy, const TransferLimits& limits, char* errorBuffer);

} // namespace survey
