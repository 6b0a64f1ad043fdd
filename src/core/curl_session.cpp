#include "curl_session.h"

#include <initializer_list>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "core/cancellation.h"

namespace survey {

CURLcode startCurl() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

CurlEasy makeCurlEasy() {
    return CurlEasy(curl_easy_init());
}

namespace {

// Called by libcurl during a transfer on the thread that runs it; a non-zero answer aborts the transfer.
int stopWhenCancelled(void* cancellation, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* asked = static_cast<const Cancellation*>(cancellation);
    return asked && asked->cancelled() ? 1 : 0;
}

// A transfer waits in curl's poll for up to a second between calls of the function above. So that a cancel
// ends a waiting transfer at once, each socket of the transfer is shut down by the cancel itself: the poll
// wakes, and the transfer fails at once (the failure reads as the cancel).
int watchSocket(void* cancellation, curl_socket_t socket, curlsocktype) {
    static_cast<Cancellation*>(cancellation)->onCancel(static_cast<std::intptr_t>(socket), [socket] {
#ifdef _WIN32
        ::shutdown(socket, SD_BOTH);
#else
        ::shutdown(socket, SHUT_RDWR);
#endif
    });
    return CURL_SOCKOPT_OK;
}

int closeWatchedSocket(void* cancellation, curl_socket_t socket) {
    // Withdrawn first, so that a cancel never shuts down a number the system has given to a new socket.
    static_cast<Cancellation*>(cancellation)->withdrawStop(static_cast<std::intptr_t>(socket));
#ifdef _WIN32
    return ::closesocket(socket);
#else
    return ::close(socket);
#endif
}

CURLcode watchSockets(CURL* easy, Cancellation* cancellation) {
    if (!cancellation)
        return CURLE_OK;
    for (const CURLcode code : {
             curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &watchSocket),
             curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, cancellation),
             curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &closeWatchedSocket),
             curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, cancellation),
         })
        if (code != CURLE_OK)
            return code;
    return CURLE_OK;
}

} // namespace

CURLcode setCommonOptions(CURL* easy, const TransferLimits& limits, char* errorBuffer) {
    for (const CURLcode code : {
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
             curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())),
             curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count())),
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
             curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer),
             curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &stopWhenCancelled),
             curl_easy_setopt(easy, CURLOPT_XFERINFODATA, currentCancellation()),
             curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L),
         })
        if (code != CURLE_OK)
            return code;
    return watchSockets(easy, currentCancellation());
}

} // namespace survey
