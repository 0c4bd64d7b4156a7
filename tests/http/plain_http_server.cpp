#include "plain_http_server.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace zv::http::test {

namespace {

// Going through unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of header `name` (lower case) in the request head, trimmed; empty when absent.
std::string headerValue(const std::string& head, const std::string& name) {
    // Searching a lowered copy makes the match case-insensitive, and since lowering keeps the
    // length, positions carry over to head. The leading CRLF keeps the request line from matching.
    // For "\r\nContent-Length: 12\r\n", at skips the CRLF, the name and the colon, and the value
    // trims to "12".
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
    // Everything after "boundary=" is taken, and a quoted boundary loses its first and last
    // characters.
    std::string boundary = contentType.substr(b + 9);
    if (boundary.size() > 1 && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    // Each pass starts at a delimiter. "--" after it ends the body; otherwise the part's headers
    // run to the blank line and its content to the CRLF before the next delimiter. A part whose
    // head reaches past that delimiter stops the parse.
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) break;
        at += 2;  // CRLF after the delimiter
        size_t headEnd = body.find("\r\n\r\n", at);
        size_t next = body.find("\r\n" + delimiter, at);
        if (headEnd == std::string::npos || next == std::string::npos || headEnd > next) break;
        // The CRLF put back in front lets headerValue find the part's first header.
        const std::string partHead = "\r\n" + body.substr(at, headEnd - at + 2);
        std::string disposition = headerValue(partHead, "content-disposition");
        size_t n = disposition.find("name=\"");
        if (n != std::string::npos) {
            size_t e = disposition.find('"', n + 6);
            fields.emplace(disposition.substr(n + 6, e - n - 6),
                           body.substr(headEnd + 4, next - headEnd - 4));
        }
        // next points at the CRLF before the following delimiter, so skipping 2 bytes lands on the
        // delimiter itself.
        at = next + 2;
    }
    return fields;
}

}  // namespace

PlainHttpServer::PlainHttpServer(uint16_t port, Handler handler) : handler_(std::move(handler)) {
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
            connections_.emplace_back([this, c = std::move(client), clientPort]() mutable {
                serveConnection(std::move(c), clientPort);
            });
        }
    });
}

PlainHttpServer::~PlainHttpServer() {
    stop();
}

// A second call finds the accept thread already joined and returns at once. That thread is joined
// first so that no connection thread is added while the others are being joined, and those threads
// see stop_ within one 50 ms wait.
void PlainHttpServer::stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    std::lock_guard lock(connectionsMutex_);
    for (std::thread& t : connections_) t.join();
    connections_.clear();
    listener_.close();
}

namespace {
const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        default: return "Status";
    }
}
}  // namespace

void PlainHttpServer::serveConnection(Socket client, int clientPort) {
    std::string data;
    char buffer[8192];
    while (!stop_) {
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string head = data.substr(0, headEnd + 2);
            // With no Content-Length header, the value parses as 0 and the body is empty.
            const size_t length =
                std::strtoul(headerValue(head, "content-length").c_str(), nullptr, 10);
            // Waits for the whole body: a head ending at offset 100 with a length of 12 needs 116
            // bytes buffered.
            if (data.size() >= headEnd + 4 + length) {
                const std::string body = data.substr(headEnd + 4, length);
                // Erasing only this request keeps any bytes of a following request for the next
                // pass.
                data.erase(0, headEnd + 4 + length);
                PlainRequest request;
                const size_t sp = head.find(' ');
                request.method = head.substr(0, sp);
                const std::string target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
                request.path = target.substr(0, target.find('?'));
                request.clientPort = clientPort;
                request.connectionHeader = headerValue(head, "connection");
                request.fields = multipartFields(headerValue(head, "content-type"), body);
                // Only a Connection header of keep-alive, in any case, keeps the connection open;
                // otherwise it is closed after the reply.
                const bool keepAlive = lower(request.connectionHeader) == "keep-alive";
                const PlainReply reply = handler_(request);
                std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                                    reason(reply.status) + "\r\nContent-Type: " +
                                    reply.contentType + "\r\n";
                bytes += keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
                bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" +
                         reply.body;
                if (!sendAll(client, bytes) || !keepAlive) return;
                continue;
            }
        }
        if (!readable(client)) continue;
        const long n = receiveSome(client, buffer, sizeof buffer);
        if (n <= 0) return;
        data.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace zv::http::test
