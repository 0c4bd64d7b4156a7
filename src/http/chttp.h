#pragma once
// CHTTP: an HTTP session that posts a body to a document on a web server and returns the reply
// as text. The transport (libcurl, or WinINet on Windows) does not show here.
//
// State kept between posts, mirroring a classic internet session:
//   session     opened on the first post (OPEN), kept until the object goes away
//   connection  one per host, port and scheme; reused while they stay the same, replaced (and
//               the old sockets closed) when any of them changes
//   request     opened by each post and closed again before the post returns
//
// Posts never throw and never look at the HTTP status: the result is the reply body, whatever
// the status, or an error text that begins with "HTTP: ". Used on the GUI thread only, by one
// caller at a time; a post must not be started from inside handleWaitingEvents().
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_timeouts.h"

namespace zv::http {

struct RequestTarget;

class CHTTP {
  public:
    CHTTP();
    virtual ~CHTTP();
    CHTTP(const CHTTP&) = delete;
    CHTTP& operator=(const CHTTP&) = delete;

    // POSTs `body` with HTTP/1.0 to `documentPath` on the server at `serverLocation`
    // ("[http://|https://]host[:port][/path]"). `headerText` is CRLF-separated header lines;
    // without it the body is sent as "application/x-www-form-urlencoded".
    std::string GETDOCUMENTBYFORM(std::string_view serverLocation, std::string_view documentPath,
                                  std::string_view body,
                                  std::optional<std::string_view> headerText = std::nullopt);

    // The whole reply body of the request in progress; empty when there is none.
    std::string GETRESPONSE2() const;

    void setTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }
    const HttpTimeouts& timeouts() const { return timeouts_; }

    // Trust anchors for HTTPS: a PEM file used instead of the system's certificate store.
    // Empty (the default) means the system's store.
    void setCertificateAuthorityFile(std::string pemPath) { caFile_ = std::move(pemPath); }

  protected:
    // Lets the user interface process the events that are waiting; called between the steps of
    // a post and at least every 20 ms while it waits for the network. Does nothing here.
    virtual void handleWaitingEvents() {}

    // The class library's session operations the post is built on.
    bool OPEN();  // true when a session is open afterwards
    std::string GETRESPONSE() const;
    void CLOSEREQUEST();

  private:
    struct Session;
    struct Connection;
    struct Request;

    static constexpr std::string_view kRequestError =
        "HTTP: Request error (Possible script php error or missing php document)";
    static std::string failureText(std::string_view what, std::string_view objectPath,
                                   const std::string& detail);
    // The transport's steps (one file per transport). connectTo keeps the connection when it
    // serves the target and replaces it otherwise; false when none could be made. The others
    // return the error detail, empty on success.
    bool connectTo(const RequestTarget& target);
    std::string openRequest(const RequestTarget& target, std::string_view body);
    std::string addRequestHeaders(std::string_view headerText);
    std::string sendRequest(const std::string& objectPath);

    HttpTimeouts timeouts_;
    std::string caFile_;
    bool posting_ = false;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Request> request_;
};

}  // namespace zv::http
