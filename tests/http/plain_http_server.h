#pragma once
// A small HTTP/1.x server on 127.0.0.1 over the loopback sockets, one thread per connection,
// Keep-Alive as the client asks for it, multipart/form-data fields read from the body: the
// servers of the tests and the demo order server where no cpp-httplib build exists (Windows).
// Plain HTTP only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace zv::http::test {

struct PlainRequest {
    std::string method;
    std::string path;  // without its query
    std::string connectionHeader;
    int clientPort = 0;  // one per TCP connection
    std::multimap<std::string, std::string> fields;
};

struct PlainReply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
};

class PlainHttpServer {
  public:
    using Handler = std::function<PlainReply(const PlainRequest&)>;
    // Binds 127.0.0.1:`port` (0: any free port) and serves; `handler` may run on several
    // connection threads at once. std::runtime_error when the port cannot be bound.
    PlainHttpServer(uint16_t port, Handler handler);
    ~PlainHttpServer();  // stop()
    PlainHttpServer(const PlainHttpServer&) = delete;
    PlainHttpServer& operator=(const PlainHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // Stops accepting and waits for every connection's thread. Idempotent.
    void stop();

  private:
    void serveConnection(Socket client, int clientPort);

    Handler handler_;
    Socket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;
};

}  // namespace zv::http::test
