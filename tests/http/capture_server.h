#pragma once
// A raw-socket HTTP server on 127.0.0.1 (ephemeral port) that keeps every request byte for byte.
//
// One connection at a time, one request per connection. Behaviours:
//   Reply    answers "HTTP/1.0 200 OK" with the given text and closes the connection
//   Stall    reads the request and then neither answers nor closes until the server stops
//   Trickle  sends a reply head announcing a large body, then one byte every 50 ms
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace zv::http::test {

struct CapturedRequest {
    std::string head;  // request line and header lines, up to and including the empty line
    std::string body;  // exactly Content-Length bytes
};

class CaptureServer {
  public:
    enum class Mode { Reply, Stall, Trickle };

    explicit CaptureServer(Mode mode = Mode::Reply, std::string reply = "Ok:0");
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    uint16_t port() const { return port_; }
    std::string location() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<CapturedRequest> requests() const;

  private:
    void run();
    void serve(const Socket& client);
    bool readRequest(const Socket& client, CapturedRequest& request);

    Mode mode_;
    std::string reply_;
    Socket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
    std::thread thread_;
};

// A loopback port on which nothing listens, held for the object's lifetime so that no server
// started meanwhile (by a test running in parallel) can take it.
class RefusedPort {
  public:
    RefusedPort();
    uint16_t port() const { return port_; }

  private:
    uint16_t port_ = 0;
    Socket socket_;
};

// Keeps proxies configured in the environment away from the loopback test servers.
void bypassProxiesForLoopback();

}  // namespace zv::http::test
