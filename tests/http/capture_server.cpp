/*
 * Runs the loopback capture server. The constructor prepares the listener and then starts a thread
 * in run(), which accepts one connection at a time and hands it to serve(). serve() reads a single
 * request through readRequest(), stores it under mutex_, and answers according to mode_. The stop_
 * flag is set only by the destructor, and every loop checks it, including the stall and trickle
 * waits, so the join in the destructor can return. requests() copies the list under the same mutex
 * so a test can read it while the thread appends.
 */
#include "capture_server.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace zv::http::test {

namespace {

// Header names are case-insensitive, so the search runs on a lowercased copy while the number is
// read from the original at the same position; 17 is the length of "\r\ncontent-length:". Starting
// the pattern with "\r\n" keeps the request line from matching. When the header is absent the
// result is 0, meaning no body is expected.
size_t contentLength(const std::string& head) {
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

CaptureServer::CaptureServer(Mode mode, std::string reply) : mode_(mode), reply_(std::move(reply)) {
    bypassProxiesForLoopback();
    listener_ = bindLoopback(port_);
    listenOn(listener_);
    // The thread starts last, after the listener is set up, so run() never polls a listener that
    // has not been opened yet.
    thread_ = std::thread([this] { run(); });
}

CaptureServer::~CaptureServer() {
    // The flag must be set before the join, because run(), serve() and readRequest() leave their
    // loops only when they see it.
    stop_ = true;
    thread_.join();
}

std::vector<CapturedRequest> CaptureServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void CaptureServer::run() {
    // Each pass re-checks stop_, so the destructor's request is noticed between polls of the
    // listener even when no client ever connects.
    while (!stop_) {
        if (!readable(listener_)) continue;
        Socket client = acceptFrom(listener_);
        if (client.valid()) serve(client);
    }
}

void CaptureServer::serve(const Socket& client) {
    CapturedRequest request;
    if (!readRequest(client, request)) return;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // The request is already stored before any answer is sent, so a test sees it even in Stall and
    // Trickle modes. In those modes the client gets no complete reply.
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
                // A failed send means the client has gone, so trickling ends early instead of
                // waiting for stop_.
                if (!sendAll(client, "x")) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            break;
    }
}

// Collects bytes until the head's blank line has arrived and then Content-Length more bytes. For
// example, a 120-byte head announcing 7 bytes stops at 127. The completeness check runs before the
// next wait, so nothing blocks after the last byte. It returns false if the peer closes or a
// receive fails first.
bool CaptureServer::readRequest(const Socket& client, CapturedRequest& request) {
    std::string data;
    size_t headEnd = std::string::npos;
    char buffer[4096];
    while (!stop_) {
        if (headEnd != std::string::npos &&
            data.size() >= headEnd + contentLength(data.substr(0, headEnd)))
            break;
        if (!readable(client)) continue;
        long n = receiveSome(client, buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            size_t at = data.find("\r\n\r\n");
            if (at != std::string::npos) headEnd = at + 4;
        }
    }
    // If stop_ arrives before the head is complete there is no request to keep. A stop during the
    // body keeps whatever part of it arrived.
    if (headEnd == std::string::npos) return false;
    request.head = data.substr(0, headEnd);
    request.body = data.substr(headEnd);
    return true;
}

// Bound but never listening: connections are refused, and no other socket can take the port
// while this one holds it.
RefusedPort::RefusedPort() : socket_(bindLoopback(port_)) {}

// Both spellings are set, since programs differ in which case they read, and the last argument of
// setenv overwrites any value already there.
void bypassProxiesForLoopback() {
#ifdef _WIN32
    ::_putenv_s("no_proxy", "127.0.0.1,localhost");
    ::_putenv_s("NO_PROXY", "127.0.0.1,localhost");
#else
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
#endif
}

}  // namespace zv::http::test
