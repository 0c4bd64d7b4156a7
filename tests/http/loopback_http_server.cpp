#include "loopback_http_server.h"

#include <cstddef>

#include <chrono>
#include <stdexcept>

#include "capture_server.h"

namespace zv::http::test {

#ifndef _WIN32
LoopbackHttpServer::LoopbackHttpServer(const std::string& certFile, const std::string& keyFile) {
    bypassProxiesForLoopback();
    if (certFile.empty())
        server_ = std::make_unique<httplib::Server>();
    else
        server_ = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    if (!server_->is_valid()) throw std::runtime_error("test server: cannot set up httplib");

    server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        SeenPost seen;
        seen.path = req.path;
        seen.clientPort = req.remote_port;
        seen.connectionHeader = req.get_header_value("Connection");
        // req.files holds the multipart parts by name, and only the content of each part is kept.
        for (const auto& [name, file] : req.files) seen.fields.emplace(name, file.content);
        {
            std::lock_guard lock(mutex_);
            posts_.push_back(std::move(seen));
        }
        if (req.path == "/kvphp/missing.php") {
            res.status = 404;
            res.set_content(kNotFoundPage, "text/html");
        } else {
            res.set_content("Ok:0 " + req.path, "text/plain");
        }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect once the server runs.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_->stop();
    thread_.join();
}

#endif

std::vector<SeenPost> LoopbackHttpServer::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

// Each TCP connection has its own client port, so two posts over one kept-alive connection count
// as 1.
size_t LoopbackHttpServer::connectionCount() const {
    std::set<int> ports;
    for (const SeenPost& post : posts()) ports.insert(post.clientPort);
    return ports.size();
}

}  // namespace zv::http::test
