// The order server on cpp-httplib.
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "order_listener.h"

namespace zv::demo {

struct OrderServer::Listener::State {
    httplib::Server server;
    std::thread thread;
};

OrderServer::Listener::Listener(OrderServer& owner, uint16_t port)
    : state_(std::make_unique<State>()) {
    httplib::Server& server = state_->server;
    auto serve = [&owner](const httplib::Request& req, httplib::Response& res) {
        ReceivedForm form;
        form.path = req.path;
        for (const auto& [name, part] : req.files) form.fields.emplace(name, part.content);
        // A url-encoded form (curl -d) is taken as well, for trying the server by hand.
        for (const auto& [name, value] : req.params) form.fields.emplace(name, value);
        const Reply reply = owner.answer(req.method, std::move(form));
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    };
    server.Post(".*", serve);
    server.Get(".*", serve);
    // SO_REUSEADDR alone: a restart may take over the port of a closed predecessor, but a second
    // server must not share the port of a running one, as the library's SO_REUSEPORT would let it.
    server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An importer keeps its connection between the cycle's two posts; a short idle limit lets
    // stop() return soon even while a client still holds one open.
    server.set_keep_alive_timeout(2);

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("order server: cannot listen on 127.0.0.1:" +
                                 std::to_string(port));
    port_ = static_cast<uint16_t>(bound);
    state_->thread = std::thread([&server] { server.listen_after_bind(); });
    // A stop() before the server runs would be lost.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OrderServer::Listener::~Listener() {
    stop();
}

void OrderServer::Listener::stop() {
    if (!state_->thread.joinable()) return;
    state_->server.stop();
    state_->thread.join();
}

}  // namespace zv::demo
