#include "http/error_detail.h"

#include <cstring>

namespace zv::http {

namespace {

std::string durationText(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
    return std::to_string(limit.count()) + " milliseconds";
}

bool isCertificateFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

}  // namespace

std::string errorDetail(long number, const std::string& text) {
    return std::to_string(number) + " : " + text;
}

std::string errorDetail(CURLcode code) {
    return errorDetail(code, curl_easy_strerror(code));
}

std::string errorDetail(CURLMcode code) {
    return errorDetail(code, curl_multi_strerror(code));
}

std::string errorDetail(const TransferResult& failure) {
    using Abandoned = TransferResult::Abandoned;
    if (failure.abandoned == Abandoned::Idle)
        return errorDetail(
            CURLE_OPERATION_TIMEDOUT,
            "No data sent or received for " + durationText(failure.limit) + "; transfer abandoned");
    if (failure.abandoned == Abandoned::Total)
        return errorDetail(
            CURLE_OPERATION_TIMEDOUT,
            "Transfer not finished within " + durationText(failure.limit) + "; transfer abandoned");
    if (failure.multiCode != CURLM_OK) return errorDetail(failure.multiCode);

    const std::string libcurlText =
        failure.message.empty() ? curl_easy_strerror(failure.code) : failure.message;
    if (isCertificateFailure(failure.code))
        return errorDetail(failure.code,
                           "The server's certificate could not be verified (" + libcurlText + ")");
    // A timeout leaves a stale errno from the pending connect (EINPROGRESS); libcurl's text
    // says what happened.
    if (failure.osErrno != 0 && failure.code != CURLE_OPERATION_TIMEDOUT)
        return errorDetail(failure.osErrno, std::strerror(static_cast<int>(failure.osErrno)));
    return errorDetail(failure.code, libcurlText);
}

}  // namespace zv::http
