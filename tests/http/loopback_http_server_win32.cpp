// The loopback HTTP server for Windows builds: HTTP/1.x over the loopback sockets, Keep-Alive as
// the client asks for it, multipart fields read from the body. Plain HTTP only.
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "capture_server.h"
#include "loopback_http_server.h"

namespace zv::http::test {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of header `name` (lower case) in the request head, trimmed; empty when absent.
std::string headerValue(const std::string& head, const std::string& name) {
    const std::string lowered = lower(head);
    size_t at = lowered.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    at += name.size() + 3;
    size_t end = head.find("\r\n", at);
    std::string value = head.substr(at, end - at);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// The parts of a multipart/form-data body by field name.
std::multimap<std::string, std::string> multipartFields(const std::string& contentType,
                                                        const std::string& body) {
    std::multimap<std::string, std::string> fields;
    size_t b = lower(contentType).find("boundary=");
    if (lower(contentType).rfind("multipart/form-data", 0) != 0 || b == std::string::npos)
        return fields;
    std::string boundary = contentType.substr(b + 9);
    if (boundary.size() > 1 && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) break;
        at += 2;  // CRLF after the delimiter
        size_t headEnd = body.find("\r\n\r\n", at);
        size_t next = body.find("\r\n" + delimiter, at);
        if (headEnd == std::string::npos || next == std::string::npos || headEnd > next) break;
        const std::string partHead = "\r\n" + body.substr(at, headEnd - at + 2);
        std::string disposition = headerValue(partHead, "content-disposition");
        size_t n = disposition.find("name=\"");
        if (n != std::string::npos) {
            size_t e = disposition.find('"', n + 6);
            fields.emplace(disposition.substr(n + 6, e - n - 6),
                           body.substr(headEnd + 4, next - headEnd - 4));
        }
        at = next + 2;
    }
    return fields;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(const std::string& certFile, const std::string&) {
    if (!certFile.empty()) throw std::runtime_error("test server: no HTTPS on this platform");
    bypassProxiesForLoopback();
    uint16_t port = 0;
    listener_ = bindLoopback(port);
    listenOn(listener_);
    port_ = port;
    thread_ = std::thread([this] {
        while (!stop_) {
            if (!readable(listener_)) continue;
            uint16_t clientPort = 0;
            Socket client = acceptFrom(listener_, &clientPort);
            if (!client.valid()) continue;
            std::lock_guard lock(connectionsMutex_);
            connections_.emplace_back(
                [this, c = std::move(client), clientPort]() mutable {
                    serveConnection(std::move(c), clientPort);
                });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    for (std::thread& t : connections_) t.join();
}

void LoopbackHttpServer::serveConnection(Socket client, int clientPort) {
    std::string data;
    char buffer[8192];
    while (!stop_) {
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string head = data.substr(0, headEnd + 2);
            const size_t length = std::strtoul(headerValue(head, "content-length").c_str(), nullptr, 10);
            if (data.size() >= headEnd + 4 + length) {
                const std::string body = data.substr(headEnd + 4, length);
                data.erase(0, headEnd + 4 + length);
                SeenPost seen;
                size_t sp = head.find(' ');
                seen.path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
                seen.clientPort = clientPort;
                seen.connectionHeader = headerValue(head, "connection");
                seen.fields = multipartFields(headerValue(head, "content-type"), body);
                const bool keepAlive = lower(seen.connectionHeader) == "keep-alive";
                {
                    std::lock_guard lock(mutex_);
                    posts_.push_back(seen);
                }
                const bool missing = seen.path == "/kvphp/missing.php";
                const std::string content = missing ? kNotFoundPage : "Ok:0 " + seen.path;
                std::string reply = missing ? "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                                            : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
                reply += keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
                reply += "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
                if (!sendAll(client, reply) || !keepAlive) return;
                continue;
            }
        }
        if (!readable(client)) continue;
        long n = receiveSome(client, buffer, sizeof buffer);
        if (n <= 0) return;
        data.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace zv::http::test
