#include "order_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include "id_list.h"
#include "reply_document.h"

namespace zv::demo {

namespace {

// The page a web server gives for a missing script; the importer recognises its title.
constexpr const char* kNotFoundPage =
    "<html><head><title>Object not found!</title></head><body><h1>Object not found!</h1>"
    "<p>The requested URL was not found on this server.</p></body></html>";

// Our two scripts, reached with one leading slash or two.
std::string route(const char* path) {
    std::string pattern = "/?";
    for (char c : std::string_view(path)) {
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::string normalised(std::string_view path) {
    if (path.starts_with("//")) path.remove_prefix(1);
    return std::string(path);
}

std::string idRange(const std::vector<OrderRef>& orders) {
    const std::string first = std::to_string(orderId(*orders.front()));
    if (orders.size() == 1) return "id " + first;
    return "ids " + first + ".." + std::to_string(orderId(*orders.back()));
}

}  // namespace

OrderServer::OrderServer(ServerOptions options)
    : options_(std::move(options)),
      queue_(options_.redeliver),
      server_(std::make_unique<httplib::Server>()) {
    using httplib::Request;
    using httplib::Response;
    server_->Post(route(kOrdersPath), [this](const Request& q, Response& r) { serveOrders(q, r); });
    server_->Post(route(kAcknowledgePath),
                  [this](const Request& q, Response& r) { serveAcknowledge(q, r); });
    server_->Post(".*", [this](const Request& q, Response& r) { serveNotFound(q, r); });
    server_->Get(".*", [this](const Request& q, Response& r) { serveNotFound(q, r); });
    // SO_REUSEADDR alone: a restart may take over the port of a closed predecessor, but a second
    // server must not share the port of a running one, as the library's SO_REUSEPORT would let it.
    server_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An importer keeps its connection between the cycle's two posts; a short idle limit lets
    // stop() return soon even while a client still holds one open.
    server_->set_keep_alive_timeout(2);

    const int bound =
        options_.port == 0
            ? server_->bind_to_any_port("127.0.0.1")
            : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
    if (bound <= 0)
        throw std::runtime_error("order server: cannot listen on 127.0.0.1:" +
                                 std::to_string(options_.port));
    port_ = static_cast<uint16_t>(bound);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the server runs would be lost.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OrderServer::~OrderServer() {
    stop();
}

void OrderServer::stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

void OrderServer::replyNextWith(std::string text) {
    std::lock_guard lock(mutex_);
    rawReplies_.push_back(std::move(text));
}

std::vector<ReceivedForm> OrderServer::receivedForms() const {
    std::lock_guard lock(mutex_);
    return received_;
}

size_t OrderServer::requestCount(std::string_view path) const {
    const std::string wanted = normalised(path);
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const ReceivedForm& form : received_)
        if (normalised(form.path) == wanted) ++n;
    return n;
}

ReceivedForm OrderServer::receive(const httplib::Request& req) {
    ReceivedForm form;
    form.path = req.path;
    for (const auto& [name, part] : req.files) form.fields.emplace(name, part.content);
    // A url-encoded form (curl -d) is taken as well, for trying the server by hand.
    for (const auto& [name, value] : req.params) form.fields.emplace(name, value);
    std::lock_guard lock(mutex_);
    received_.push_back(form);
    return form;
}

std::string OrderServer::wrongDataSet(const ReceivedForm& form) const {
    if (!options_.dataId) return {};
    const std::string expected = std::to_string(*options_.dataId);
    if (form.field("DATAID") == expected) return {};
    return "Error: data set " + (form.has("DATAID") ? form.field("DATAID") : "(none)") +
           " is not served here; this server holds data set " + expected;
}

void OrderServer::log(const ReceivedForm& form, std::string_view outcome) {
    if (!options_.log) return;
    const std::string line = logLine(form, outcome);
    std::lock_guard lock(logMutex_);
    options_.log(line);
}

void OrderServer::serveOrders(const httplib::Request& req, httplib::Response& res) {
    const ReceivedForm form = receive(req);
    if (std::string refusal = wrongDataSet(form); !refusal.empty()) {
        res.set_content(refusal, "text/plain");
        log(form, "refused: another data set");
        return;
    }
    std::optional<std::string> raw;
    {
        std::lock_guard lock(mutex_);
        if (!rawReplies_.empty()) {
            raw = std::move(rawReplies_.front());
            rawReplies_.pop_front();
        }
    }
    if (raw) {
        log(form, "raw reply of " + std::to_string(raw->size()) + " bytes");
        res.set_content(*raw, "text/html");
        return;
    }
    const std::vector<OrderRef> orders = queue_.pending(options_.batch);
    if (orders.empty()) {
        res.set_content(kNothingPending, "text/plain");
        log(form, "nothing pending: Ok:0");
        return;
    }
    res.set_content(replyDocument(orders), "application/json");
    log(form, "sent " + std::to_string(orders.size()) + " of " + std::to_string(queue_.size()) +
                  " pending orders (" + idRange(orders) + ")");
}

void OrderServer::serveAcknowledge(const httplib::Request& req, httplib::Response& res) {
    const ReceivedForm form = receive(req);
    if (std::string refusal = wrongDataSet(form); !refusal.empty()) {
        res.set_content(refusal, "text/plain");
        log(form, "refused: another data set");
        return;
    }
    const std::string ids = form.field("IDS");
    const size_t taken = queue_.acknowledge(parseIdList(ids));
    res.set_content("Ok:" + std::to_string(taken), "text/plain");
    log(form, "IDS=" + (form.has("IDS") ? ids : std::string("-")) + " taken " +
                  std::to_string(taken) + ", " + std::to_string(queue_.size()) + " pending" +
                  (queue_.redeliver() ? " (redelivering)" : ""));
}

void OrderServer::serveNotFound(const httplib::Request& req, httplib::Response& res) {
    const ReceivedForm form = receive(req);
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html");
    log(form, req.method + " not found");
}

}  // namespace zv::demo
