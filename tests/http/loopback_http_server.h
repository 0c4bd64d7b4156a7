#pragma once
// A real HTTP server on 127.0.0.1 with an ephemeral port, serving in its own thread: cpp-httplib
// where it is packaged, and on Windows (no cpp-httplib build there) a small keep-alive HTTP/1.x
// server of our own over the loopback sockets, one thread per connection.
//
// Every POST is recorded: its path, the client's port (one per TCP connection, so distinct
// ports count connections) and the multipart fields as the server's own parser read them.
// "/kvphp/missing.php" answers 404 with a "not found" page; every other path answers 200 with
// "Ok:0 " and the path.
#ifdef _WIN32
#include "plain_http_server.h"
#else
#include <httplib.h>
#endif

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace zv::http::test {

inline constexpr const char* kNotFoundPage =
    "<html><head><title>Object not found!</title></head><body>The requested URL was not found "
    "on this server.</body></html>";

struct SeenPost {
    std::string path;
    int clientPort = 0;
    std::string connectionHeader;
    std::multimap<std::string, std::string> fields;
};

class LoopbackHttpServer {
  public:
    // With a certificate and key (PEM files) the server speaks HTTPS.
    LoopbackHttpServer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<SeenPost> posts() const;
    size_t connectionCount() const;

  private:
#ifdef _WIN32
    std::unique_ptr<PlainHttpServer> server_;
#else
    std::unique_ptr<httplib::Server> server_;
#endif
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<SeenPost> posts_;
    std::thread thread_;
};

}  // namespace zv::http::test
