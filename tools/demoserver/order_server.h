#pragma once
// OrderServer: the web shop's side of the import, over real HTTP on 127.0.0.1.
//
// "/kvphp/getsalord.php" answers "Ok:0" when nothing is pending, otherwise the reply document
// with the pending orders; "/kvphp/updatesalord.php" takes the ids of field "IDS" as imported.
// Both also answer under a doubled leading slash, which is where an importer posts when its
// server location ends in a slash. Other paths get a "not found" page. Every request is
// recorded and given to the log as one line.
//
// Serving starts in the constructor, on its own thread; stop() or the destructor ends it. The
// test hooks (queueOrders, replyNextWith, receivedForms, requestCount) may be called from any
// thread while the server runs.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order_queue.h"
#include "order_ref.h"
#include "received_form.h"

namespace zv::demo {

inline constexpr const char* kOrdersPath = "/kvphp/getsalord.php";
inline constexpr const char* kAcknowledgePath = "/kvphp/updatesalord.php";

struct ServerOptions {
    uint16_t port = 0;       // 0: any free port
    bool redeliver = false;  // acknowledged orders are delivered again
    size_t batch = 0;        // at most this many orders per reply; 0: all pending
    // When set, requests for another data set are refused with an error text.
    std::optional<uint32_t> dataId{};
    // Receives one line per request, one call at a time; none: no log.
    std::function<void(const std::string&)> log{};
};

class OrderServer {
  public:
    // Binds 127.0.0.1 and starts serving; std::runtime_error when the port cannot be bound.
    explicit OrderServer(ServerOptions options);
    ~OrderServer();
    OrderServer(const OrderServer&) = delete;
    OrderServer& operator=(const OrderServer&) = delete;

    uint16_t port() const { return port_; }
    std::string location() const { return "127.0.0.1:" + std::to_string(port_); }

    void queueOrders(const std::vector<OrderRef>& orders) { queue_.add(orders); }
    const OrderQueue& queue() const { return queue_; }

    // The next order request is answered with exactly this text instead of the orders (a
    // script warning, a broken document); several calls queue several replies.
    void replyNextWith(std::string text);

    // Every request so far, in arrival order.
    std::vector<ReceivedForm> receivedForms() const;
    // Requests to this path; a doubled leading slash counts as a single one.
    size_t requestCount(std::string_view path) const;

    // Stops accepting, waits for the requests in progress and the serving thread. Idempotent.
    void stop();

    // One answer to the importer (or to anyone else who asks).
    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
    };

  private:
    // The HTTP library's side: binds, serves on its own thread, stops. One per platform:
    // cpp-httplib, or the plain loopback server where no cpp-httplib build exists.
    class Listener;

    // Records the request, routes it by method and path, and gives the answer.
    Reply answer(const std::string& method, ReceivedForm form);
    Reply serveOrders(const ReceivedForm& form);
    Reply serveAcknowledge(const ReceivedForm& form);
    Reply serveNotFound(const ReceivedForm& form, const std::string& method);
    // The refusal text when the request is for another data set, else empty.
    std::string wrongDataSet(const ReceivedForm& form) const;
    void log(const ReceivedForm& form, std::string_view outcome);

    ServerOptions options_;
    OrderQueue queue_;
    std::unique_ptr<Listener> listener_;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;  // guards what follows
    std::deque<std::string> rawReplies_;
    std::vector<ReceivedForm> received_;
    std::mutex logMutex_;
};

}  // namespace zv::demo
