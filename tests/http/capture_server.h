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
    void serve(int client);
    bool readRequest(int client, CapturedRequest& request);

    Mode mode_;
    std::string reply_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
    std::thread thread_;
};

// A loopback port on which nothing listens (bound once, then released).
uint16_t refusedPort();

// Keeps proxies configured in the environment away from the loopback test servers.
void bypassProxiesForLoopback();

}  // namespace zv::http::test
