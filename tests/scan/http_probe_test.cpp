/*
 * Runs httpGet against small servers on the loopback address and checks what it returns or which
 * ProbeError it throws. Each server replies with fixed bytes or misbehaves in a chosen way, and
 * its request count shows whether it was contacted at all. Further tests cover the limits derived
 * from a timeout setting and the EmbeddedUnit, which is probed through the same httpGet.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "http_test_server.h"
#include "scan/embedded_unit.h"
#include "scan/http_probe.h"

namespace survey {
namespace {

using testing::httpReply;
using testing::ServerBehaviour;
using testing::TestHttpServer;
using namespace std::chrono_literals;
using namespace std::string_literals;

const ProbeLimits shortLimits{500ms, 500ms};

TEST(HttpProbe, ReturnsTheWholeBodyOfA2xxReply) {
    struct Case {
        std::string reply;
        std::string body;
    };
    // Bodies come back byte for byte, including a NUL, and may be empty. One of exactly
    // probeBodyLimit bytes still passes; a single byte more fails in the test of rogue replies.
    const Case cases[] = {
        {httpReply("200 OK", "OK"), "OK"},
        {httpReply("200 OK", ""), ""},
        {httpReply("204 No Content", ""), ""},
        {httpReply("200 OK", "\xff\x00 tail"s), "\xff\x00 tail"s},
        {httpReply("299 Custom", std::string(probeBodyLimit, 'x')), std::string(probeBodyLimit, 'x')},
        // A reply that ends with the connection instead of a length.
        {"HTTP/1.0 200 OK\r\n\r\nuntil close", "until close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 40));
        TestHttpServer server(c.reply);
        EXPECT_EQ(httpGet(server.url(), shortLimits), c.body);
    }
}

TEST(HttpProbe, FailsOnStatusesOutside2xxWithoutFollowingRedirects) {
    // The redirects below point here, so a request counted by this server would mean that one was
    // followed.
    TestHttpServer target(httpReply("200 OK", "moved here"));
    struct Case {
        std::string reply;
        std::string expected;
    };
    // 300 is the first status past the accepted range, whose upper end 299 is covered by the test
    // above.
    const Case cases[] = {
        {httpReply("404 Not Found", "missing"), "status 404"},
        {httpReply("500 Internal Server Error", ""), "status 500"},
        {httpReply("301 Moved Permanently", "", "Location: " + target.url() + "\r\n"), "status 301"},
        {httpReply("302 Found", "", "Location: " + target.url() + "\r\n"), "status 302"},
        {httpReply("300 Multiple Choices", ""), "status 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 30));
        TestHttpServer server(c.reply);
        try {
            httpGet(server.url(), shortLimits);
            ADD_FAILURE() << "no failure";
        } catch (const ProbeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(target.requests(), 0);
}

TEST(HttpProbe, FailsOnBrokenConnections) {
    // This server reads the request and then aborts the connection; the next one announces 10
    // bytes but closes after 2.
    TestHttpServer reset("", ServerBehaviour::Reset);
    TestHttpServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nOK");
    TestHttpServer garbage("this is not HTTP at all\r\n\r\n");
    for (const std::string& url : {TestHttpServer::closedPortUrl(), reset.url(), truncated.url(),
                                   garbage.url(), std::string("http://127.0.0.1:0/"), std::string()}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(httpGet(url, shortLimits), ProbeError);
    }
    // One request each: a probe that failed is not repeated behind the caller's back.
    EXPECT_EQ(reset.requests(), 1);
    EXPECT_EQ(truncated.requests(), 1);
}

// A rogue device on the unit's address: the probe ends within its limits and keeps at most the body cap.
TEST(HttpProbe, RogueRepliesEndTheProbeWithinItsLimits) {
    struct Case {
        const char* name;
        std::string reply;
        ServerBehaviour behaviour;
        const char* expected;
    };
    const std::string endlessHeader = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    // The 200 MB reply sends 4 bytes and closes, so its message shows that the announced length is
    // enough to refuse it. The chunk size ffffff is about 16 MB, so the endless filler counts as
    // chunk data far beyond the cap.
    const Case cases[] = {
        {"one byte over the cap", httpReply("200 OK", std::string(probeBodyLimit + 1, 'x')),
         ServerBehaviour::Reply, "more than 64 KiB"},
        {"200 MB announced", "HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\nConnection: close\r\n\r\nxxxx",
         ServerBehaviour::Reply, "more than 64 KiB"},
        {"endless body", endlessHeader, ServerBehaviour::Endless, "more than 64 KiB"},
        {"endless chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffff\r\n",
         ServerBehaviour::Endless, "more than 64 KiB"},
        {"never answers", "", ServerBehaviour::Silent, "timed out"},
        {"body that trickles without end", endlessHeader, ServerBehaviour::Trickle, "timed out"},
        {"HTTP/0.9: a body without a status line", "random bytes, not HTTP\r\n\r\n", ServerBehaviour::Reply,
         "the answer is not an HTTP reply"},
        {"status 199", httpReply("199 Odd", "OK"), ServerBehaviour::Reply, "the answer is not an HTTP reply"},
        {"status 2000", httpReply("2000 Odd", "OK"), ServerBehaviour::Reply,
         "the answer is not an HTTP reply"},
        {"a 1 MB header line", httpReply("200 OK", "OK", "X-Big: " + std::string(1 << 20, 'a') + "\r\n"),
         ServerBehaviour::Reply, "answered with a header larger than the 100 KiB"},
    };
    const ProbeLimits limits{2000ms, 300ms};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case. Its destructor signals the serving thread and joins it, which also
        // ends the behaviours without an end of their own.
        TestHttpServer server(c.reply, c.behaviour);
        try {
            httpGet(server.url(), limits);
            ADD_FAILURE() << "no failure";
        } catch (const ProbeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
        EXPECT_EQ(server.requests(), 1);
    }
}

TEST(HttpProbe, OnlyHttpAndHttpsAreProbed) {
    for (const char* url : {"file:///dev/zero", "file:///etc/passwd", "ftp://127.0.0.1/",
                            "gopher://127.0.0.1/", "dict://127.0.0.1/", "telnet://127.0.0.1:1/"}) {
        SCOPED_TRACE(url);
        try {
            httpGet(url, shortLimits);
            ADD_FAILURE() << "no failure";
        } catch (const ProbeError& error) {
            // A refused connection raises ProbeError too, so the text has to be checked to see
            // that the scheme was the reason.
            EXPECT_NE(std::string(error.what()).find("http or https only"), std::string::npos)
                << error.what();
        }
    }
}

// The unit sits on its own access point: no proxy named in the environment may stand between.
TEST(HttpProbe, AProxyFromTheEnvironmentIsNeverUsed) {
    TestHttpServer unit(httpReply("200 OK", "from the unit"));
    TestHttpServer proxy(httpReply("200 OK", "from the proxy"));
    // An exemption for the loopback address inherited from the environment would bypass the proxy
    // by itself, and the test would prove nothing.
    for (const char* quiet : {"no_proxy", "NO_PROXY"})
        ::unsetenv(quiet);
    for (const char* variable : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variable);
        ::setenv(variable, proxy.url().c_str(), 1);
        EXPECT_EQ(httpGet(unit.url(), shortLimits), "from the unit");
        ::unsetenv(variable);
    }
    EXPECT_EQ(proxy.requests(), 0);
    // One request for each of the three variables.
    EXPECT_EQ(unit.requests(), 3);
}

TEST(HttpProbe, LimitsComeFromTheTimeoutSetting) {
    struct Case {
        double seconds;
        std::chrono::milliseconds limit;
    };
    // Both limits get the whole setting, and fractions of a second survive: 2.5 becomes 2500 ms.
    const Case cases[] = {{10.0, 10000ms}, {1.0, 1000ms}, {2.5, 2500ms}, {600.0, 600000ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const ProbeLimits limits = probeLimits(c.seconds);
        EXPECT_EQ(limits.connect, c.limit);
        EXPECT_EQ(limits.total, c.limit);
    }
}

TEST(EmbeddedUnit, AnswersOkOnLoopbackAgainAndAgain) {
    EmbeddedUnit unit;
    EXPECT_EQ(unit.address().rfind("http://127.0.0.1:", 0), 0u) << unit.address();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(httpGet(unit.address(), shortLimits), "OK");
    // The address ends in a slash, so the path is appended without one. The unit gives the same
    // answer whatever the path and query.
    EXPECT_EQ(httpGet(unit.address() + "any/path?x=1", shortLimits), "OK");
}

TEST(EmbeddedUnit, StopsWhileAClientHoldsAConnectionOpen) {
    std::string address;
    // Opened outside the block, so that it outlives the unit and still holds its connection while
    // the unit is destroyed.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    {
        EmbeddedUnit unit;
        address = unit.address();
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The last colon precedes the port, and stoi stops at the slash after the digits.
        remote.sin_port =
            htons(static_cast<unsigned short>(std::stoi(address.substr(address.rfind(':') + 1))));
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
        // The blank line that ends a request is missing, so the unit is left waiting for the rest.
        // The size passed to send leaves out the terminating NUL.
        const char partial[] = "GET / HTTP/1.1\r\n";
        ASSERT_GT(::send(client, partial, sizeof partial - 1, MSG_NOSIGNAL), 0);
    }
    ::close(client);
    // Getting here shows that the destructor did not wait for the client; the address must no
    // longer answer.
    EXPECT_THROW(httpGet(address, shortLimits), ProbeError);
}

} // namespace
} // namespace survey
