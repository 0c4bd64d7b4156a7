#include "capture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace zv::http::test {

namespace {

// Waits up to 50 ms for `fd` to become readable; false on timeout.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 50) > 0;
}

size_t contentLength(const std::string& head) {
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

int bindLoopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("test server: socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("test server: bind() on 127.0.0.1 failed");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

CaptureServer::CaptureServer(Mode mode, std::string reply) : mode_(mode), reply_(std::move(reply)) {
    bypassProxiesForLoopback();
    listener_ = bindLoopback(port_);
    if (::listen(listener_, 8) != 0) {
        ::close(listener_);
        throw std::runtime_error("test server: listen() failed");
    }
    thread_ = std::thread([this] { run(); });
}

CaptureServer::~CaptureServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<CapturedRequest> CaptureServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void CaptureServer::run() {
    while (!stop_) {
        if (!readable(listener_)) continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        serve(client);
        ::close(client);
    }
}

void CaptureServer::serve(int client) {
    CapturedRequest request;
    if (!readRequest(client, request)) return;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    switch (mode_) {
        case Mode::Reply:
            sendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(reply_.size()) + "\r\n\r\n" + reply_);
            break;
        case Mode::Stall:
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            break;
        case Mode::Trickle:
            sendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            while (!stop_) {
                if (::send(client, "x", 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            break;
    }
}

bool CaptureServer::readRequest(int client, CapturedRequest& request) {
    std::string data;
    size_t headEnd = std::string::npos;
    char buffer[4096];
    while (!stop_) {
        if (headEnd != std::string::npos &&
            data.size() >= headEnd + contentLength(data.substr(0, headEnd)))
            break;
        if (!readable(client)) continue;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            size_t at = data.find("\r\n\r\n");
            if (at != std::string::npos) headEnd = at + 4;
        }
    }
    if (headEnd == std::string::npos) return false;
    request.head = data.substr(0, headEnd);
    request.body = data.substr(headEnd);
    return true;
}

uint16_t refusedPort() {
    uint16_t port = 0;
    ::close(bindLoopback(port));
    return port;
}

void bypassProxiesForLoopback() {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

}  // namespace zv::http::test
