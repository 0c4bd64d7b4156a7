#pragma once
// The error detail of a failed post: "<number> : <text>".
//
// One place maps every failure onto it:
//   - a transfer abandoned by our own idle or total limit: 28 (libcurl's timeout code) and a
//     text naming the limit;
//   - a server certificate that could not be verified: libcurl's code and a text saying so,
//     with libcurl's own explanation;
//   - a failure for which libcurl reports an operating-system error: errno and its message
//     ("111 : Connection refused");
//   - anything else: libcurl's code and its message (its error buffer when it filled one).
#include <string>

#include "http/curl_transfer.h"
#include "http/error_detail_text.h"

namespace zv::http {

std::string errorDetail(CURLcode code);
std::string errorDetail(CURLMcode code);
std::string errorDetail(const TransferResult& failure);

}  // namespace zv::http
