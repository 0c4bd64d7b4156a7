// The libcurl transport of CHTTP.
#include "http/chttp.h"

#include <new>

#include "http/curl_handles.h"
#include "http/curl_transfer.h"
#include "http/error_detail.h"
#include "http/header_lines.h"
#include "http/request_target.h"

namespace zv::http {

namespace {

// The reply of a request, and the handle it arrives on (for the length it announces).
struct ReplySink {
    CURL* easy = nullptr;
    std::string text;
};

size_t appendReply(char* data, size_t size, size_t count, void* sink) {
    auto* reply = static_cast<ReplySink*>(sink);
    // A large reply grown step by step is copied again at every step, each copy inside one
    // libcurl call during which the window's events cannot run: a reply that announces its
    // length gets its room at once (within reason; without room it grows as before).
    constexpr curl_off_t kLargestRoom = curl_off_t{1} << 30;
    curl_off_t length = -1;
    if (reply->text.empty() &&
        curl_easy_getinfo(reply->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0 && length <= kLargestRoom) {
        try {
            reply->text.reserve(static_cast<size_t>(length));
        } catch (const std::bad_alloc&) {
        }
    }
    reply->text.append(data, size * count);
    return size * count;
}

// Keeps the first failing option's code, so that one check covers a run of settings.
class OptionSetter {
  public:
    explicit OptionSetter(CURL* easy) : easy_(easy) {}
    template <typename T>
    void operator()(CURLoption option, T value) {
        if (code_ == CURLE_OK) code_ = curl_easy_setopt(easy_, option, value);
    }
    CURLcode code() const { return code_; }

  private:
    CURL* easy_;
    CURLcode code_ = CURLE_OK;
};

}  // namespace

struct CHTTP::Session {
    CurlGlobal global;
};

struct CHTTP::Connection : ServerKey {
    MultiHandle multi;  // holds the connection's sockets for reuse
};

struct CHTTP::Request {
    EasyHandle easy;
    HeaderList headers;
    std::string body;
    ReplySink reply;
};

CHTTP::CHTTP() = default;
CHTTP::~CHTTP() = default;

bool CHTTP::OPEN() {
    if (!session_) {
        auto session = std::make_unique<Session>();
        if (session->global.ok()) session_ = std::move(session);
    }
    return session_ != nullptr;
}

std::string CHTTP::GETRESPONSE() const {
    return request_ ? request_->reply.text : std::string();
}

void CHTTP::CLOSEREQUEST() {
    request_.reset();
}

bool CHTTP::connectTo(const RequestTarget& target) {
    if (connection_ && connection_->serves(target)) return true;
    connection_.reset();
    MultiHandle multi(target.portInRange ? curl_multi_init() : nullptr);
    if (multi)
        connection_ = std::make_unique<Connection>(
            ServerKey{target.tls, target.host, target.port}, std::move(multi));
    return connection_ != nullptr;
}

// Opens request_ for a POST of `body` to the target; returns the error detail, empty on success.
std::string CHTTP::openRequest(const RequestTarget& target, std::string_view body) {
    const std::string url = originUrl(target) + target.objectPath;
    auto request = std::make_unique<Request>();
    request->easy.reset(curl_easy_init());
    if (!request->easy) return errorDetail(CURLE_OUT_OF_MEMORY);
    request->body.assign(body);
    request->reply.easy = request->easy.get();

    OptionSetter set(request->easy.get());
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
    set(CURLOPT_POSTFIELDS, request->body.data());
    set(CURLOPT_USERAGENT, kUserAgent);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_WRITEFUNCTION, &appendReply);
    set(CURLOPT_WRITEDATA, &request->reply);
    if (!caFile_.empty()) set(CURLOPT_CAINFO, caFile_.c_str());
    if (set.code() != CURLE_OK) return errorDetail(set.code());

    request_ = std::move(request);
    return {};
}

// Adds the CRLF-separated header lines to request_; returns the error detail, empty on success.
std::string CHTTP::addRequestHeaders(std::string_view headerText) {
    const HeaderLines split = splitHeaderLines(headerText);
    if (!split.ok()) return errorDetail(CURLE_BAD_FUNCTION_ARGUMENT, badHeaderText(split.badLine));
    HeaderList list;
    for (const std::string& line : split.lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return errorDetail(CURLE_OUT_OF_MEMORY);
        list.release();
        list.reset(grown);
    }

    CURLcode code = curl_easy_setopt(request_->easy.get(), CURLOPT_HTTPHEADER, list.get());
    if (code != CURLE_OK) return errorDetail(code);
    request_->headers = std::move(list);
    return {};
}

// Runs the prepared request_; the reply body, or the request error text.
std::string CHTTP::sendRequest(const std::string& objectPath) {
    TransferResult outcome = runTransfer(connection_->multi.get(), request_->easy.get(), timeouts_,
                                         [this] { handleWaitingEvents(); });
    if (!outcome.ok()) return failureText(kRequestError, objectPath, errorDetail(outcome));
    // The request is closed right after this; its reply is handed on rather than copied.
    return std::move(request_->reply.text);
}

}  // namespace zv::http
