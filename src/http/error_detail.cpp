/*
 * Turns libcurl codes and a TransferResult into "<number> : <text>" details. Causes are checked in
 * a fixed order: own limits, multi failure, certificate failure, operating-system error, then
 * libcurl's code.
 */
#include "http/error_detail.h"

#include <cstring>

namespace zv::http {

namespace {

bool isCertificateFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

}  // namespace

std::string errorDetail(CURLcode code) {
    return errorDetail(code, curl_easy_strerror(code));
}

std::string errorDetail(CURLMcode code) {
    return errorDetail(code, curl_multi_strerror(code));
}

std::string errorDetail(const TransferResult& failure) {
    using Abandoned = TransferResult::Abandoned;
    // An abandoned transfer is reported under CURLE_OPERATION_TIMEDOUT, whatever code libcurl
    // holds.
    if (failure.abandoned == Abandoned::Idle)
        return errorDetail(CURLE_OPERATION_TIMEDOUT, idleLimitText(failure.limit));
    if (failure.abandoned == Abandoned::Total)
        return errorDetail(CURLE_OPERATION_TIMEDOUT, totalLimitText(failure.limit));
    if (failure.multiCode != CURLM_OK) return errorDetail(failure.multiCode);

    // libcurl's error buffer is preferred; an empty one falls back to the generic text for the
    // code.
    const std::string libcurlText =
        failure.message.empty() ? curl_easy_strerror(failure.code) : failure.message;
    if (isCertificateFailure(failure.code))
        return errorDetail(failure.code,
                           "The server's certificate could not be verified (" + libcurlText + ")");
    // A timeout leaves a stale errno from the pending connect (EINPROGRESS); libcurl's text
    // says what happened.
    if (failure.osErrno != 0 && failure.code != CURLE_OPERATION_TIMEDOUT)
        return errorDetail(failure.osErrno, std::strerror(static_cast<int>(failure.osErrno)));
    // Reached for a failure with errno 0, or for a libcurl timeout whatever its errno.
    return errorDetail(failure.code, libcurlText);
}

}  // namespace zv::http
