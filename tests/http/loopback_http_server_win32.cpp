// The loopback HTTP server for Windows builds, on the plain server of the loopback sockets.
#include <stdexcept>

#include "capture_server.h"
#include "loopback_http_server.h"

namespace zv::http::test {

// There is no TLS here, so passing a certificate throws before anything is bound, and the key is
// ignored. Port 0 asks PlainHttpServer for a free port. The handler may run on several connection
// threads at once, so it locks mutex_ around posts_.
LoopbackHttpServer::LoopbackHttpServer(const std::string& certFile, const std::string&) {
    if (!certFile.empty()) throw std::runtime_error("test server: no HTTPS on this platform");
    bypassProxiesForLoopback();
    server_ = std::make_unique<PlainHttpServer>(0, [this](const PlainRequest& request) {
        SeenPost seen{request.path, request.clientPort, request.connectionHeader, request.fields};
        {
            std::lock_guard lock(mutex_);
            posts_.push_back(seen);
        }
        if (request.path == "/kvphp/missing.php") return PlainReply{404, "text/html", kNotFoundPage};
        return PlainReply{200, "text/plain", "Ok:0 " + request.path};
    });
    port_ = server_->port();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_->stop();
}

}  // namespace zv::http::test
