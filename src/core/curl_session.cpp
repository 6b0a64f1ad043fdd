#include "curl_session.h"

#include <initializer_list>

namespace survey {

CURLcode startCurl() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

CurlEasy makeCurlEasy() {
    return CurlEasy(curl_easy_init());
}

CURLcode setCommonOptions(CURL* easy, const TransferLimits& limits, char* errorBuffer) {
    for (const CURLcode code : {
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
             curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())),
             curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count())),
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
             curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer),
         })
        if (code != CURLE_OK)
            return code;
    return CURLE_OK;
}

} // namespace survey
