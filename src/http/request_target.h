#pragma once
// Where one post goes: a server location and a document path taken apart into scheme, host,
// port and the object path sent on the request line.
//
//   location := [scheme] server-text
//   scheme   := "HTTP://" | "HTTPS://"            (any letter case; nothing else is recognised)
//   server   := host [":" port-text] ["/" ...]    (everything from the first "/" is path)
//
// The object path is the location's path followed by the document path, joined as they are:
// "host/" with "/kvphp/x.php" gives "//kvphp/x.php". The port text is read like the run-time's
// Val(): leading blanks, an optional sign, the leading digits; no digits give 0, which means the
// scheme's default port (80, or 443 with TLS) when connecting. Without ":" the port is 80, or
// 443 with TLS.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::http {

struct RequestTarget {
    bool tls = false;
    std::string host;
    uint16_t port = 80;
    // False when the port text holds a number outside 0..65535; such a location is refused
    // rather than posted to a wrapped-around port.
    bool portInRange = true;
    std::string objectPath;
};

RequestTarget parseRequestTarget(std::string_view location, std::string_view documentPath);

// The server a connection talks to; a connection serves the targets with the same scheme, host
// and port.
struct ServerKey {
    bool tls = false;
    std::string host;
    uint16_t port = 0;
    bool serves(const RequestTarget& t) const {
        return t.host == host && t.port == port && t.tls == tls;
    }
};

// "http://host:port" or "https://host:port", without the port when it is 0 (scheme default).
std::string originUrl(const RequestTarget& target);

}  // namespace zv::http
