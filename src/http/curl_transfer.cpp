/*
 * Drives one libcurl transfer on the calling thread. Options point libcurl at a local error buffer
 * and a ProgressWatch, and onProgress stamps each change in the byte counts. The loop performs,
 * drains finished messages, checks the idle and then the total limit, pumps, and polls briefly.
 * MultiMembership attaches the easy handle only inside the inner scope.
 */
#include "http/curl_transfer.h"

#include <array>

namespace zv::http {

namespace {

using Clock = std::chrono::steady_clock;

// Progress is any change in the bytes sent or received; libcurl reports both here.
struct ProgressWatch {
    // Any sum of byte counts is at least 0, so -1 makes the first callback always record progress,
    // even at 0 bytes.
    curl_off_t seen = -1;
    Clock::time_point lastProgress;
};

int onProgress(void* data, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* watch = static_cast<ProgressWatch*>(data);
    // Both directions count, so an upload alone is progress: 0 received and 512 sent gives 512,
    // which differs from the previous 0.
    curl_off_t total = dlnow + ulnow;
    if (total != watch->seen) {
        watch->seen = total;
        watch->lastProgress = Clock::now();
    }
    // Returning 0 lets libcurl carry on; the limits are enforced by the loop, not by aborting
    // here.
    return 0;
}

}  // namespace

TransferResult runTransfer(CURLM* multi, CURL* easy, const HttpTimeouts& timeouts,
                           const std::function<void()>& pump) {
    TransferResult result;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    const Clock::time_point start = Clock::now();
    // lastProgress starts at start, so the idle limit runs from the beginning of a transfer that
    // never reports progress.
    ProgressWatch watch{-1, start};

    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    {
        MultiMembership membership(multi, easy);
        // On refusal the loop is skipped and only multiCode is set; code stays CURLE_OK, so no
        // errno or message is read.
        if (!membership.added()) {
            result.multiCode = membership.code();
        } else {
            Clock::time_point lastPump = start;
            bool done = false;
            while (!done) {
                int running = 0;
                CURLMcode mc = curl_multi_perform(multi, &running);
                if (mc != CURLM_OK) {
                    result.multiCode = mc;
                    break;
                }
                int queued = 0;
                // Drains every queued message; messages for other easy handles on the same multi
                // handle are read and ignored.
                while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                        result.code = msg->data.result;
                        done = true;
                    }
                }
                if (done) break;

                const Clock::time_point now = Clock::now();
                // Idle is checked before total, so when both are exceeded in the same pass the
                // result says Idle.
                if (now - watch.lastProgress >= timeouts.idle) {
                    result.abandoned = TransferResult::Abandoned::Idle;
                    result.limit = timeouts.idle;
                    break;
                }
                if (now - start >= timeouts.total) {
                    result.abandoned = TransferResult::Abandoned::Total;
                    result.limit = timeouts.total;
                    break;
                }
                // The pump runs at most every 10 ms; lastPump is taken after it, so its own run
                // time does not count.
                if (pump && now - lastPump >= kPumpInterval / 2) {
                    pump();
                    lastPump = Clock::now();
                }
                // Half the pump interval, so that a wait plus one libcurl step stays within it.
                curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPumpInterval.count() / 2),
                                nullptr);
            }
        }
        // Only a libcurl failure reads errno and the buffer; a multi failure or an abandoned
        // transfer leaves them at 0 and empty.
        if (result.code != CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &result.osErrno);
            result.message = errorBuffer.data();
        }
    }
    // The buffer and the watch die with this frame; libcurl must not keep pointers to them.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    return result;
}

}  // namespace zv::http
