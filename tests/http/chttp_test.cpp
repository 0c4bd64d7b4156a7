// Posting over real loopback servers: object paths, connection reuse, replies whatever the
// status, and the request error texts for refused, stalled and slow servers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "capture_server.h"
#include "counting_window.h"
#include "http/chttp.h"
#include "http/global_variable.h"
#include "loopback_http_server.h"

namespace zv::http {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRequestError =
    "HTTP: Request error (Possible script php error or missing php document)";

// The transport's own numbers in the error details: libcurl's codes, or WinINet's on Windows.
#ifdef _WIN32
const std::string kTimeoutCode = "12002";
const std::string kBadArgumentCode = "12153";
#else
const std::string kTimeoutCode = "28";
const std::string kBadArgumentCode = "43";
#endif

// What a refused connection says: the OS error and the system's text for it.
std::string refusedDetail() {
#ifdef _WIN32
    return "12029 : The attempt to connect to the server failed.";
#else
    return std::to_string(ECONNREFUSED) + " : " + std::strerror(ECONNREFUSED);
#endif
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

TEST(ChttpTest, LocationsReachTheirObjectPath) {
    test::LoopbackHttpServer server;
    const std::string hp = server.hostAndPort();
    const struct {
        std::string location;
        std::string path;
    } cases[] = {
        {"http://" + hp, "/kvphp/getsalord.php"},
        {"HTTP://" + hp + "/app", "/app/kvphp/getsalord.php"},
        {hp + "/", "//kvphp/getsalord.php"},
        {hp, "/kvphp/getsalord.php"},
    };
    CHTTP http;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(http.GETDOCUMENTBYFORM(c.location, "/kvphp/getsalord.php", "x=1"),
                  "Ok:0 " + c.path);
        ASSERT_FALSE(server.posts().empty());
        EXPECT_EQ(server.posts().back().path, c.path);
    }
}

TEST(ChttpTest, NotFoundPageIsReturnedAsTheReply) {
    test::LoopbackHttpServer server;
    CHTTP http;
    EXPECT_EQ(http.GETDOCUMENTBYFORM(server.hostAndPort(), "/kvphp/missing.php", "x=1"),
              test::kNotFoundPage);
}

TEST(ChttpTest, PostsToOneHostShareOneKeptAliveConnection) {
    test::LoopbackHttpServer server;
    CHTTP http;
    for (int i = 0; i < 3; ++i) http.GETDOCUMENTBYFORM(server.hostAndPort(), "/a.php", "x=1");
    ASSERT_EQ(server.posts().size(), 3u);
    EXPECT_EQ(server.posts()[0].connectionHeader, "Keep-Alive");
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(ChttpTest, ChangeOfHostOpensANewConnection) {
    test::LoopbackHttpServer server;
    const std::string port = std::to_string(server.port());
    CHTTP http;
    http.GETDOCUMENTBYFORM("127.0.0.1:" + port, "/a.php", "x=1");
    http.GETDOCUMENTBYFORM("localhost:" + port, "/a.php", "x=1");
    http.GETDOCUMENTBYFORM("localhost:" + port, "/a.php", "x=1");
    ASSERT_EQ(server.posts().size(), 3u);
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST(ChttpTest, ChangeOfPortAlonePostsToTheNewPort) {
    test::LoopbackHttpServer first;
    test::LoopbackHttpServer second;
    CHTTP http;
    EXPECT_EQ(http.GETDOCUMENTBYFORM(first.hostAndPort(), "/a.php", "x=1"), "Ok:0 /a.php");
    EXPECT_EQ(http.GETDOCUMENTBYFORM(second.hostAndPort(), "/b.php", "x=1"), "Ok:0 /b.php");
    EXPECT_EQ(http.GETDOCUMENTBYFORM(first.hostAndPort(), "/c.php", "x=1"), "Ok:0 /c.php");
    ASSERT_EQ(first.posts().size(), 2u);
    ASSERT_EQ(second.posts().size(), 1u);
    EXPECT_EQ(second.posts()[0].path, "/b.php");
#ifndef _WIN32
    // Leaving a host and port closes its connection; coming back opens a fresh one. (WinINet
    // keeps idle sockets in its own pool and may reuse the first one on coming back.)
    EXPECT_EQ(first.connectionCount(), 2u);
#endif
}

TEST(ChttpTest, RefusedPortGivesTheRequestErrorWithOsDetail) {
    test::RefusedPort refused;
    const std::string location = "127.0.0.1:" + std::to_string(refused.port());
    CHTTP http;
    auto result = lines(http.GETDOCUMENTBYFORM(location, "/kvphp/getsalord.php", "x=1"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], kRequestError);
    EXPECT_EQ(result[1], "/kvphp/getsalord.php");
    EXPECT_EQ(result[2], refusedDetail());
}

TEST(ChttpTest, PortOutOfRangeIsAConnectError) {
    CHTTP http;
    EXPECT_EQ(http.GETDOCUMENTBYFORM("127.0.0.1:70000", "/a.php", "x=1"), "HTTP: Connect error");
}

TEST(ChttpTest, HeaderLineWithoutColonIsAnAddRequestHeadersError) {
    test::CaptureServer server;
    CHTTP http;
    auto result =
        lines(http.GETDOCUMENTBYFORM(server.location(), "/a.php", "x=1", "Accept */*\r\n"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], "HTTP: AddRequestHeaders error");
    EXPECT_EQ(result[1], "/a.php");
    EXPECT_EQ(result[2], kBadArgumentCode + " : Header line without a colon: Accept */*");
    EXPECT_TRUE(server.requests().empty());
    // The failed request is closed; the next post works.
    EXPECT_EQ(http.GETDOCUMENTBYFORM(server.location(), "/a.php", "x=1"), "Ok:0");
}

TEST(ChttpTest, StalledServerIsAbandonedWhileTheWindowKeepsRunning) {
    test::CaptureServer server(test::CaptureServer::Mode::Stall);
    test::CountingWindow window;
    GLOBALVARIABLE context;
    context.OWINSTARTING = &window;
    context.setTimeouts({.connect = 5s, .idle = 300ms, .total = 60s});
    context.CLOKASIWEB = server.location();
    context.DATARESET();

    auto result = lines(context.GETDOCUMENTFORM("/kvphp/getsalord.php"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], kRequestError);
    EXPECT_EQ(result[1], "/kvphp/getsalord.php");
    EXPECT_EQ(result[2], kTimeoutCode +
                             " : No data sent or received for 300 milliseconds; transfer abandoned");
    // 300 ms of waiting at a pump every 20 ms or less, plus the two between the steps.
    EXPECT_GE(window.pumps, 10);
}

TEST(ChttpTest, SlowButSteadyReplyRunsUntilTheTotalLimit) {
    // A byte every 50 ms keeps the idle limit from firing; only the total limit ends it.
    test::CaptureServer server(test::CaptureServer::Mode::Trickle);
    CHTTP http;
    http.setTimeouts({.connect = 5s, .idle = 300ms, .total = 900ms});
    auto result = lines(http.GETDOCUMENTBYFORM(server.location(), "/slow.php", "x=1"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], kRequestError);
    EXPECT_EQ(result[2],
              kTimeoutCode + " : Transfer not finished within 900 milliseconds; transfer abandoned");
}

#ifndef _WIN32
TEST(ChttpTest, OverlongDocumentPathIsAnOpenRequestError) {
    // libcurl refuses option strings beyond 8 MB.
    const std::string path = "/" + std::string(9 * 1024 * 1024, 'a');
    CHTTP http;
    auto result = lines(http.GETDOCUMENTBYFORM("127.0.0.1:1", path, "x=1"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], "HTTP: OpenRequest error");
    EXPECT_EQ(result[1], path);
    EXPECT_EQ(result[2].rfind("43 : ", 0), 0u) << result[2];
}
#endif

TEST(ChttpTest, AnAbandonedPostLeavesTheSessionUsable) {
    test::LoopbackHttpServer server;
    CHTTP http;
    {
        test::CaptureServer stalled(test::CaptureServer::Mode::Stall);
        http.setTimeouts({.connect = 5s, .idle = 200ms, .total = 60s});
        ASSERT_EQ(lines(http.GETDOCUMENTBYFORM(stalled.location(), "/a.php", "x=1"))[0],
                  kRequestError);
    }
    EXPECT_EQ(http.GETDOCUMENTBYFORM(server.hostAndPort(), "/a.php", "x=1"), "Ok:0 /a.php");
}

#ifndef _WIN32
// WinINet takes its proxy from the system's settings, not from the environment.

// Sets an environment variable for one scope and restores the previous value.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ChttpTest, ProxyFromTheEnvironmentCarriesThePost) {
    test::CaptureServer proxy;
    ScopedEnv proxyVariable("http_proxy", proxy.location());
    CHTTP http;
    EXPECT_EQ(http.GETDOCUMENTBYFORM("http://orders.example:8080/shop", "/x.php", "x=1"), "Ok:0");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.rfind("POST http://orders.example:8080/shop/x.php HTTP/1.0\r\n", 0),
              0u)
        << requests[0].head;
}
#endif

}  // namespace
}  // namespace zv::http
