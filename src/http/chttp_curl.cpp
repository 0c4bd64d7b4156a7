#include "http/chttp.h"

#include <cassert>
#include <cctype>

#include "http/curl_handles.h"
#include "http/curl_transfer.h"
#include "http/error_detail.h"
#include "http/request_target.h"

namespace zv::http {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSessionError = "HTTP: Session error";
constexpr std::string_view kConnectError = "HTTP: Connect error";
constexpr std::string_view kOpenRequestError = "HTTP: OpenRequest error";
constexpr std::string_view kAddHeadersError = "HTTP: AddRequestHeaders error";
constexpr std::string_view kRequestError =
    "HTTP: Request error (Possible script php error or missing php document)";
constexpr std::string_view kDefaultHeader = "Content-Type: application/x-www-form-urlencoded\r\n";
// HTTP/1.0 closes the connection after the reply unless the request asks to keep it; servers
// compare this value byte for byte.
constexpr std::string_view kKeepAlive = "Connection: Keep-Alive";
constexpr const char* kUserAgent = "Zovuvu/5";

std::string failureText(std::string_view what, std::string_view objectPath,
                        const std::string& detail) {
    std::string text(what);
    text += kCrLf;
    text += objectPath;
    text += kCrLf;
    text += detail;
    return text;
}

size_t appendReply(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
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

struct CHTTP::Connection {
    bool tls = false;
    std::string host;
    uint16_t port = 0;
    MultiHandle multi;  // holds the connection's sockets for reuse

    bool serves(const RequestTarget& t) const {
        return t.host == host && t.port == port && t.tls == tls;
    }
};

struct CHTTP::Request {
    EasyHandle easy;
    HeaderList headers;
    std::string body;
    std::string reply;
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
    return request_ ? request_->reply : std::string();
}

std::string CHTTP::GETRESPONSE2() const {
    return GETRESPONSE();
}

void CHTTP::CLOSEREQUEST() {
    request_.reset();
}

std::string CHTTP::GETDOCUMENTBYFORM(std::string_view serverLocation, std::string_view documentPath,
                                     std::string_view body,
                                     std::optional<std::string_view> headerText) {
    // The window's waiting events run during a post; none of them may post again.
    assert(!posting_ && "CHTTP post started while another one runs");
    struct PostingFlag {
        bool& flag;
        explicit PostingFlag(bool& f) : flag(f) { flag = true; }
        ~PostingFlag() { flag = false; }
    } postingFlag(posting_);

    const RequestTarget target = parseRequestTarget(serverLocation, documentPath);

    if (!session_) OPEN();
    if (!session_) return std::string(kSessionError);

    if (!connection_ || !connection_->serves(target)) {
        connection_.reset();
        MultiHandle multi(target.portInRange ? curl_multi_init() : nullptr);
        if (multi)
            connection_ = std::make_unique<Connection>(target.tls, target.host, target.port,
                                                       std::move(multi));
    }
    handleWaitingEvents();
    if (!connection_) return std::string(kConnectError);

    std::string detail = openRequest(originUrl(target) + target.objectPath, body);
    if (!detail.empty()) return failureText(kOpenRequestError, target.objectPath, detail);

    detail = addRequestHeaders(headerText.value_or(kDefaultHeader));
    handleWaitingEvents();
    std::string result = detail.empty() ? sendRequest(target.objectPath)
                                        : failureText(kAddHeadersError, target.objectPath, detail);
    CLOSEREQUEST();
    return result;
}

// Opens request_ for a POST of `body` to `url`; returns the error detail, empty on success.
std::string CHTTP::openRequest(const std::string& url, std::string_view body) {
    auto request = std::make_unique<Request>();
    request->easy.reset(curl_easy_init());
    if (!request->easy) return errorDetail(CURLE_OUT_OF_MEMORY);
    request->body.assign(body);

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
    HeaderList list;
    bool hasConnection = false;
    auto add = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return false;
        list.release();
        list.reset(grown);
        return true;
    };
    while (!headerText.empty()) {
        size_t end = headerText.find('\n');
        std::string_view line = headerText.substr(0, end);
        headerText.remove_prefix(end == std::string_view::npos ? headerText.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.find(':') == std::string_view::npos)
            return errorDetail(CURLE_BAD_FUNCTION_ARGUMENT,
                               "Header line without a colon: " + std::string(line));
        hasConnection = hasConnection || startsWithNoCase(line, "Connection:");
        if (!add(std::string(line))) return errorDetail(CURLE_OUT_OF_MEMORY);
    }
    if (!hasConnection && !add(std::string(kKeepAlive))) return errorDetail(CURLE_OUT_OF_MEMORY);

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
    return GETRESPONSE2();
}

}  // namespace zv::http
