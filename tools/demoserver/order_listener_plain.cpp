// The order server on the plain loopback HTTP server, where no cpp-httplib build exists
// (Windows): multipart forms only.
#include <stdexcept>

#include "order_listener.h"
#include "plain_http_server.h"

namespace zv::demo {

// The plain server is held by pointer so that the constructor can catch its failure to start and
// rethrow it with the order server's message.
struct OrderServer::Listener::State {
    std::unique_ptr<http::test::PlainHttpServer> server;
};

OrderServer::Listener::Listener(OrderServer& owner, uint16_t port)
    : state_(std::make_unique<State>()) {
    auto serve = [&owner](const http::test::PlainRequest& request) {
        ReceivedForm form;
        form.path = request.path;
        form.fields = request.fields;
        Reply reply = owner.answer(request.method, std::move(form));
        return http::test::PlainReply{reply.status, reply.contentType, std::move(reply.body)};
    };
    try {
        state_->server = std::make_unique<http::test::PlainHttpServer>(port, serve);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("order server: cannot listen on 127.0.0.1:" +
                                 std::to_string(port));
    }
    // The port is read back from the plain server, which gives the real port when 0 asked for any
    // free one.
    port_ = state_->server->port();
}

OrderServer::Listener::~Listener() {
    stop();
}

void OrderServer::Listener::stop() {
    // No thread is joined here; stopping is left entirely to the plain server.
    state_->server->stop();
}

}  // namespace zv::demo
