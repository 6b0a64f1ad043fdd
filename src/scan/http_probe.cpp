#include "http_probe.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace survey {

namespace {

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

void initialiseCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw ProbeError(std::string("cannot initialise the HTTP client: ") + curl_easy_strerror(result));
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void setOption(CURL* curl, CURLoption option, auto value) {
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (result != CURLE_OK)
        throw ProbeError(std::string("cannot set up the HTTP request: ") + curl_easy_strerror(result));
}

} // namespace

ProbeLimits probeLimits(const std::optional<double>& timeoutSeconds) {
    const double seconds = timeoutSeconds.value_or(defaultProbeTimeoutSeconds);
    const auto limit = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000.0)));
    return ProbeLimits{limit, limit};
}

std::string httpGet(const std::string& url, const ProbeLimits& limits) {
    initialiseCurlOnce();
    const Easy curl(curl_easy_init());
    if (!curl)
        throw ProbeError("cannot create an HTTP request");
    std::string body;
    char errorText[CURL_ERROR_SIZE] = {};
    setOption(curl.get(), CURLOPT_URL, url.c_str());
    setOption(curl.get(), CURLOPT_HTTPGET, 1L);
    setOption(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    setOption(curl.get(), CURLOPT_NOSIGNAL, 1L);
    setOption(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    setOption(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    setOption(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    setOption(curl.get(), CURLOPT_WRITEFUNCTION, collectBody);
    setOption(curl.get(), CURLOPT_WRITEDATA, &body);

    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK)
        throw ProbeError("HTTP GET " + url + " failed: " +
                         (errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(result)));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw ProbeError("HTTP GET " + url + " answered with status " + std::to_string(status));
    return body;
}

} // namespace survey
