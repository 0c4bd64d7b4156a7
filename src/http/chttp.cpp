/*
 * Runs one form post through the session, connection and request steps of the transport, turning
 * each failed step into an "HTTP: " text instead of throwing. The posting flag guards against a
 * new post from the event handling that runs between steps.
 */
#include "http/chttp.h"

#include <cassert>

#include "http/request_target.h"

namespace zv::http {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSessionError = "HTTP: Session error";
constexpr std::string_view kConnectError = "HTTP: Connect error";
constexpr std::string_view kOpenRequestError = "HTTP: OpenRequest error";
constexpr std::string_view kAddHeadersError = "HTTP: AddRequestHeaders error";
constexpr std::string_view kDefaultHeader = "Content-Type: application/x-www-form-urlencoded\r\n";

}  // namespace

std::string CHTTP::failureText(std::string_view what, std::string_view objectPath,
                               const std::string& detail) {
    // The step's message, the object path and the transport detail go on three CRLF-separated
    // lines, such as "HTTP: OpenRequest error", then "/a.php", then the detail.
    std::string text(what);
    text += kCrLf;
    text += objectPath;
    text += kCrLf;
    text += detail;
    return text;
}

std::string CHTTP::GETRESPONSE2() const {
    return GETRESPONSE();
}

std::string CHTTP::GETDOCUMENTBYFORM(std::string_view serverLocation, std::string_view documentPath,
                                     std::string_view body,
                                     std::optional<std::string_view> headerText) {
    // The window's waiting events run during a post; none of them may post again.
    assert(!posting_ && "CHTTP post started while another one runs");
    // Clears the flag on every return path, including the early error returns below.
    struct PostingFlag {
        bool& flag;
        explicit PostingFlag(bool& f) : flag(f) { flag = true; }
        ~PostingFlag() { flag = false; }
    } postingFlag(posting_);

    const RequestTarget target = parseRequestTarget(serverLocation, documentPath);

    if (!session_) OPEN();
    if (!session_) return std::string(kSessionError);

    const bool connected = connectTo(target);
    handleWaitingEvents();
    if (!connected) return std::string(kConnectError);

    // The request must exist before headers are added to it. A failed open leaves no request
    // behind, so this return needs no CLOSEREQUEST.
    std::string detail = openRequest(target, body);
    if (!detail.empty()) return failureText(kOpenRequestError, target.objectPath, detail);

    detail = addRequestHeaders(headerText.value_or(kDefaultHeader));
    handleWaitingEvents();
    std::string result = detail.empty() ? sendRequest(target.objectPath)
                                        : failureText(kAddHeadersError, target.objectPath, detail);
    // The request is closed after a header failure too; on success, sendRequest has already moved
    // the reply out of it.
    CLOSEREQUEST();
    return result;
}

}  // namespace zv::http
