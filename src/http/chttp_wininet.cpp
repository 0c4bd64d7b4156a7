// The WinINet transport of CHTTP (Windows builds).
//
// WinINet's calls block, so the send and the reading of the reply run on a worker thread while
// the calling (GUI) thread pumps the window's waiting events every 20 ms and watches the total
// limit; the worker only touches the request's own handle and buffers. The connect and idle
// limits are WinINet's own timeouts, set on the request handle (a session's are not honoured
// everywhere).
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http/chttp.h"
#include "http/error_detail_text.h"
#include "http/header_lines.h"
#include "http/request_target.h"
#include "http/wininet_error.h"
#include "http/wininet_handles.h"

namespace zv::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPumpInterval{20};

DWORD milliseconds(std::chrono::milliseconds ms) {
    return static_cast<DWORD>(std::clamp<long long>(ms.count(), 1, 0x7FFFFFFF));
}

// A timeout of the request ends in 12002 on Windows; wine reports the closed receive as 12030.
bool isTimeoutError(DWORD code) {
    return code == ERROR_INTERNET_TIMEOUT || code == ERROR_INTERNET_CONNECTION_ABORTED;
}

}  // namespace

struct CHTTP::Session {
    InternetHandle internet;
};

struct CHTTP::Connection : ServerKey {
    InternetHandle connect;
};

struct CHTTP::Request {
    InternetHandle handle;
    std::string headers;
    std::string body;
    std::string reply;
};

CHTTP::CHTTP() = default;
CHTTP::~CHTTP() = default;

bool CHTTP::OPEN() {
    if (!session_) {
        // The system's proxy settings apply, as in every other program on the machine.
        InternetHandle internet(
            ::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (internet) session_ = std::make_unique<Session>(std::move(internet));
    }
    return session_ != nullptr;
}

std::string CHTTP::GETRESPONSE() const {
    return request_ ? request_->reply : std::string();
}

void CHTTP::CLOSEREQUEST() {
    request_.reset();
}

bool CHTTP::connectTo(const RequestTarget& target) {
    if (connection_ && connection_->serves(target)) return true;
    // WinINet keeps idle sockets in a pool of the process, keyed by server: a post to another
    // server gets a connection of its own, and coming back may find the old one still open.
    connection_.reset();
    if (!target.portInRange) return false;
    INTERNET_PORT port = target.port != 0 ? target.port
                         : target.tls     ? INTERNET_DEFAULT_HTTPS_PORT
                                          : INTERNET_DEFAULT_HTTP_PORT;
    InternetHandle connect(::InternetConnectA(session_->internet.get(), target.host.c_str(), port,
                                              nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connect)
        connection_ = std::make_unique<Connection>(
            ServerKey{target.tls, target.host, target.port}, std::move(connect));
    return connection_ != nullptr;
}

std::string CHTTP::openRequest(const RequestTarget& target, std::string_view body) {
    // The system's certificate store is the only trust source WinINet knows.
    if (!caFile_.empty())
        return errorDetail(ERROR_NOT_SUPPORTED,
                           "A certificate authority file cannot be used here; the system's "
                           "certificate store decides which servers are trusted");
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION |
                  INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (target.tls) flags |= INTERNET_FLAG_SECURE;
    const char* accept[] = {"*/*", nullptr};
    auto request = std::make_unique<Request>();
    request->handle.reset(::HttpOpenRequestA(connection_->connect.get(), "POST",
                                             target.objectPath.c_str(), "HTTP/1.0", nullptr,
                                             accept, flags, 0));
    if (!request->handle) return wininetErrorDetail(::GetLastError());
    request->body.assign(body);

    const DWORD connectMs = milliseconds(timeouts_.connect);
    const DWORD idleMs = milliseconds(timeouts_.idle);
    for (auto [option, value] : {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, connectMs},
                                 std::pair{INTERNET_OPTION_SEND_TIMEOUT, idleMs},
                                 std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, idleMs}}) {
        DWORD v = value;
        if (!::InternetSetOptionA(request->handle.get(), option, &v, sizeof v))
            return wininetErrorDetail(::GetLastError());
    }
    request_ = std::move(request);
    return {};
}

std::string CHTTP::addRequestHeaders(std::string_view headerText) {
    const HeaderLines split = splitHeaderLines(headerText);
    if (!split.ok()) return errorDetail(ERROR_HTTP_INVALID_HEADER, badHeaderText(split.badLine));
    for (const std::string& line : split.lines) {
        request_->headers += line;
        request_->headers += "\r\n";
    }
    return {};
}

std::string CHTTP::sendRequest(const std::string& objectPath) {
    Request& request = *request_;
    HINTERNET handle = request.handle.get();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    DWORD error = 0;
    std::atomic<bool> abandoned{false};
    std::atomic<Clock::rep> lastProgress{Clock::now().time_since_epoch().count()};

    std::thread worker([&] {
        DWORD failure = 0;
        if (!::HttpSendRequestA(handle, request.headers.data(),
                                static_cast<DWORD>(request.headers.size()),
                                request.body.data(), static_cast<DWORD>(request.body.size()))) {
            failure = ::GetLastError();
        }
        // Reads only what has arrived, so that each call returns as soon as bytes come in
        // and an abandoned transfer is noticed between them.
        char buffer[16384];
        while (failure == 0 && !abandoned) {
            lastProgress = Clock::now().time_since_epoch().count();
            DWORD available = 0;
            if (!::InternetQueryDataAvailable(handle, &available, 0, 0)) {
                failure = ::GetLastError();
                break;
            }
            DWORD got = 0;
            if (!::InternetReadFile(handle, buffer, std::clamp<DWORD>(available, 1, sizeof buffer),
                                    &got)) {
                failure = ::GetLastError();
                break;
            }
            if (got == 0) break;
            request.reply.append(buffer, got);
        }
        std::lock_guard lock(mutex);
        error = failure;
        done = true;
        finished.notify_one();
    });

    const Clock::time_point start = Clock::now();
    bool overTotal = false;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, kPumpInterval, [&] { return done; })) break;
        }
        handleWaitingEvents();
        if (!overTotal && Clock::now() - start >= timeouts_.total) {
            // Closing the handle ends the worker's blocked call; the worker sees an error.
            overTotal = true;
            abandoned = true;
            ::InternetCloseHandle(request.handle.release());
        }
    }
    worker.join();

    if (overTotal)
        return failureText(kRequestError, objectPath, totalLimitDetail(timeouts_.total));
    if (error != 0) {
        const auto quiet = Clock::now() - Clock::time_point(Clock::duration(lastProgress.load()));
        if (isTimeoutError(error) && quiet >= timeouts_.idle)
            return failureText(kRequestError, objectPath, idleLimitDetail(timeouts_.idle));
        return failureText(kRequestError, objectPath, wininetErrorDetail(error));
    }
    return GETRESPONSE2();
}

}  // namespace zv::http
