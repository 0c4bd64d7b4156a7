#pragma once
// The order server's HTTP side (private to the server): binds 127.0.0.1, serves every request
// on its own threads through OrderServer::answer, and stops.
#include <cstdint>
#include <memory>

#include "order_server.h"

namespace zv::demo {

class OrderServer::Listener {
  public:
    // std::runtime_error when 127.0.0.1:`port` (0: any free port) cannot be bound.
    Listener(OrderServer& server, uint16_t port);
    ~Listener();
    uint16_t port() const { return port_; }
    // Stops accepting, waits for the requests in progress. Idempotent.
    void stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
    uint16_t port_ = 0;
};

}  // namespace zv::demo
