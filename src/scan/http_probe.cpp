#include "http_probe.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/curl_session.h"

namespace survey {

namespace {

void initialiseCurlOnce() {
    const CURLcode result = startCurl();
    if (result != CURLE_OK)
        throw ProbeError(std::string("cannot initialise the HTTP client: ") + curl_easy_strerror(result));
}

struct Reply {
    std::string body;
    bool tooLong = false;
};

// Returning less than was handed over makes curl end the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& reply = *static_cast<Reply*>(user);
    if (reply.body.size() + size * count > probeBodyLimit) {
        reply.tooLong = true;
        return 0;
    }
    reply.body.append(data, size * count);
    return size * count;
}

std::string tooLongMessage(const std::string& url) {
    return "the unit at " + url + " answered with more than " + std::to_string(probeBodyLimit / 1024) +
           " KiB; a unit's reply is short";
}

void checkSetUp(CURLcode result) {
    if (result != CURLE_OK)
        throw ProbeError(std::string("cannot set up the HTTP request: ") + curl_easy_strerror(result));
}

void setOption(CURL* curl, CURLoption option, auto value) {
    checkSetUp(curl_easy_setopt(curl, option, value));
}

bool isHttpAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

/// The failure of a transfer that made no whole HTTP reply, in the crew's words where curl's are misleading.
std::string transferFailure(const std::string& url, CURLcode result, const char* errorText) {
    const std::string curlText = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(result);
    // curl gives this code both for a scheme it was told not to use and for a reply that is not HTTP.
    if (result == CURLE_UNSUPPORTED_PROTOCOL)
        return isHttpAddress(url)
                   ? "HTTP GET " + url + " failed: the answer is not an HTTP reply (" + curlText + ")"
                   : "HTTP GET " + url + " refused: the unit is reached over http or https only";
    // curl 7 reports a header beyond its limit as running out of memory, with no text of its own.
    if (result == CURLE_OUT_OF_MEMORY && errorText[0] == '\0')
        return "the unit at " + url + " answered with a header larger than the " +
               std::to_string(CURL_MAX_HTTP_HEADER / 1024) +
               " KiB the HTTP client takes; a unit's reply is short";
    return "HTTP GET " + url + " failed: " + curlText;
}

// True when the transfer failed on what came back rather than on the way there.
bool gotSomeReply(CURLcode result) {
    return result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_WEIRD_SERVER_REPLY ||
           result == CURLE_OUT_OF_MEMORY;
}

} // namespace

ProbeLimits probeLimits(double timeoutSeconds) {
    const auto limit =
        std::chrono::milliseconds(std::max<long long>(1, std::llround(timeoutSeconds * 1000.0)));
    return ProbeLimits{limit, limit};
}

std::string httpGet(const std::string& url, const ProbeLimits& limits) {
    initialiseCurlOnce();
    const CurlEasy curl = makeCurlEasy();
    if (!curl)
        throw ProbeError("cannot create an HTTP request");
    Reply reply;
    char errorText[CURL_ERROR_SIZE] = {};
    setOption(curl.get(), CURLOPT_URL, url.c_str());
    setOption(curl.get(), CURLOPT_HTTPGET, 1L);
    setOption(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // The unit sits on its own access point: a proxy from the environment (http_proxy, ALL_PROXY) would
    // carry the probe away from it.
    setOption(curl.get(), CURLOPT_PROXY, "");
    setOption(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(probeBodyLimit));
    checkSetUp(setCommonOptions(curl.get(), TransferLimits{limits.connect, limits.total}, errorText));
    setOption(curl.get(), CURLOPT_WRITEFUNCTION, collectBody);
    setOption(curl.get(), CURLOPT_WRITEDATA, &reply);

    const CURLcode result = curl_easy_perform(curl.get());
    if (reply.tooLong || result == CURLE_FILESIZE_EXCEEDED)
        throw ProbeError(tooLongMessage(url));
    if (result != CURLE_OK) {
        // Only a transfer that got no reply at all means the unit may be off or out of range.
        if (gotSomeReply(result))
            throw ProbeError(transferFailure(url, result, errorText));
        throw NoAnswerError(transferFailure(url, result, errorText));
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw ProbeError("HTTP GET " + url + " answered with status " + std::to_string(status));
    return std::move(reply.body);
}

} // namespace survey
