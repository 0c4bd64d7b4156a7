/*
 * Routes each request from the listener through answer, which records it and sends POSTs on the
 * two order paths to serveOrders or serveAcknowledge and everything else to the not-found page.
 * serveOrders first refuses a foreign data set, then hands out a reply queued by replyNextWith,
 * and only then the pending batch as a reply document; serveAcknowledge passes the parsed IDS to
 * the queue. mutex_ guards the recorded forms and the raw replies, logMutex_ serialises calls to
 * the log callback, and the queue does its own locking.
 */
#include "order_server.h"

#include "id_list.h"
#include "order_listener.h"
#include "reply_document.h"

namespace zv::demo {

namespace {

// The page a web server gives for a missing script; the importer recognises its title.
constexpr const char* kNotFoundPage =
    "<html><head><title>Object not found!</title></head><body><h1>Object not found!</h1>"
    "<p>The requested URL was not found on this server.</p></body></html>";

std::string normalised(std::string_view path) {
    // Only one slash is dropped: "//kvphp/getsalord.php" becomes "/kvphp/getsalord.php", while
    // "///kvphp/getsalord.php" becomes "//kvphp/getsalord.php" and matches neither path.
    if (path.starts_with("//")) path.remove_prefix(1);
    return std::string(path);
}

// Only called with a non-empty batch, since serveOrders returns earlier when nothing is pending;
// one order gives "id 60001", four give "ids 60001..60004".
std::string idRange(const std::vector<OrderRef>& orders) {
    const std::string first = std::to_string(orderId(*orders.front()));
    if (orders.size() == 1) return "id " + first;
    return "ids " + first + ".." + std::to_string(orderId(*orders.back()));
}

}  // namespace

OrderServer::OrderServer(ServerOptions options)
    : options_(std::move(options)), queue_(options_.redeliver) {
    // Created in the body, after every member is constructed, because requests may reach answer as
    // soon as the listener serves.
    listener_ = std::make_unique<Listener>(*this, options_.port);
    port_ = listener_->port();
}

OrderServer::~OrderServer() {
    stop();
}

void OrderServer::stop() {
    listener_->stop();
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

OrderServer::Reply OrderServer::answer(const std::string& method, ReceivedForm form) {
    {
        std::lock_guard lock(mutex_);
        // The form is recorded before routing, so unknown paths and refused requests appear in
        // receivedForms too; the lock is released before serving, so building a reply does not
        // hold up the test hooks.
        received_.push_back(form);
    }
    if (method == "POST" && normalised(form.path) == kOrdersPath) return serveOrders(form);
    if (method == "POST" && normalised(form.path) == kAcknowledgePath) return serveAcknowledge(form);
    return serveNotFound(form, method);
}

std::string OrderServer::wrongDataSet(const ReceivedForm& form) const {
    // Without a configured data set every request passes. With dataId 3, DATAID "3" passes, but
    // "03" or a missing field is refused, because the comparison is on text.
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
    // The line is built outside the lock, so only the callback itself runs one call at a time.
    options_.log(line);
}

OrderServer::Reply OrderServer::serveOrders(const ReceivedForm& form) {
    if (std::string refusal = wrongDataSet(form); !refusal.empty()) {
        log(form, "refused: another data set");
        return {200, "text/plain", refusal};
    }
    std::optional<std::string> raw;
    {
        std::lock_guard lock(mutex_);
        // Raw replies come before pending orders and are used up one per order request, in the
        // order they were queued; the data-set check still runs first.
        if (!rawReplies_.empty()) {
            raw = std::move(rawReplies_.front());
            rawReplies_.pop_front();
        }
    }
    if (raw) {
        log(form, "raw reply of " + std::to_string(raw->size()) + " bytes");
        return {200, "text/html", std::move(*raw)};
    }
    // A batch of 0 asks the queue for every pending order.
    const std::vector<OrderRef> orders = queue_.pending(options_.batch);
    if (orders.empty()) {
        log(form, "nothing pending: Ok:0");
        return {200, "text/plain", kNothingPending};
    }
    Reply reply{200, "application/json", replyDocument(orders)};
    // The second count is the whole queue, so with batch 2 and five queued the line reads "sent 2
    // of 5 pending orders".
    log(form, "sent " + std::to_string(orders.size()) + " of " + std::to_string(queue_.size()) +
                  " pending orders (" + idRange(orders) + ")");
    return reply;
}

OrderServer::Reply OrderServer::serveAcknowledge(const ReceivedForm& form) {
    if (std::string refusal = wrongDataSet(form); !refusal.empty()) {
        log(form, "refused: another data set");
        return {200, "text/plain", refusal};
    }
    const std::string ids = form.field("IDS");
    // The reply reports how many queued ids were matched, so ids that are not queued do not raise
    // the number after "Ok:".
    const size_t taken = queue_.acknowledge(parseIdList(ids));
    log(form, "IDS=" + (form.has("IDS") ? ids : std::string("-")) + " taken " +
                  std::to_string(taken) + ", " + std::to_string(queue_.size()) + " pending" +
                  (queue_.redeliver() ? " (redelivering)" : ""));
    return {200, "text/plain", "Ok:" + std::to_string(taken)};
}

OrderServer::Reply OrderServer::serveNotFound(const ReceivedForm& form,
                                              const std::string& method) {
    log(form, method + " not found");
    // Status 404 with the page whose title the importer recognises.
    return {404, "text/html", kNotFoundPage};
}

}  // namespace zv::demo
