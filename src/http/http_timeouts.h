#pragma once
// How long a post may take before it is abandoned with the request error.
#include <chrono>

namespace zv::http {

struct HttpTimeouts {
    // Establishing the connection (TCP and, for HTTPS, the TLS handshake).
    std::chrono::milliseconds connect{std::chrono::seconds(60)};
    // Longest stretch in which not one byte is sent or received.
    std::chrono::milliseconds idle{std::chrono::seconds(120)};
    // The whole post, from the start of the transfer to the last byte of the reply.
    std::chrono::milliseconds total{std::chrono::minutes(10)};
};

}  // namespace zv::http
