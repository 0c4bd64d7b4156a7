#pragma once
// One transfer of a prepared easy handle on a multi handle, run on the calling (GUI) thread.
//
// While it waits, the pump is called at least every 20 ms (plus the time the pump itself and
// libcurl's steps take), so the window stays responsive. The pump may run arbitrary window
// code but must not start another transfer on the same multi handle.
#include <chrono>
#include <functional>
#include <string>

#include "http/curl_handles.h"
#include "http/http_timeouts.h"

namespace zv::http {

// Longest wait between two calls of the pump.
inline constexpr std::chrono::milliseconds kPumpInterval{20};

struct TransferResult {
    enum class Abandoned { No, Idle, Total };

    CURLcode code = CURLE_OK;
    CURLMcode multiCode = CURLM_OK;  // set when the multi interface itself failed
    long osErrno = 0;                // CURLINFO_OS_ERRNO after a failure
    std::string message;             // libcurl's error buffer; may be empty
    Abandoned abandoned = Abandoned::No;
    std::chrono::milliseconds limit{};  // the limit that was hit when abandoned

    bool ok() const {
        return code == CURLE_OK && multiCode == CURLM_OK && abandoned == Abandoned::No;
    }
};

// Runs the transfer of `easy` (fully prepared, not attached to any multi handle) on `multi`.
// Applies timeouts.connect itself through libcurl; idle and total are watched here. The easy
// handle is detached again before returning, leaving its connection cached in `multi`.
TransferResult runTransfer(CURLM* multi, CURL* easy, const HttpTimeouts& timeouts,
                           const std::function<void()>& pump);

}  // namespace zv::http
