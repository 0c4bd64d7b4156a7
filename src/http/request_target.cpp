/*
 * Takes a post's location apart into scheme, host, port and object path, and puts the origin URL
 * back together from the result. parseRequestTarget removes a scheme prefix in any letter case and
 * cuts the server text at its first slash, putting that path in front of the document path. It
 * then reads the port text with readPort, which reports overflow through portInRange instead of
 * wrapping. originUrl rebuilds only scheme, host and port.
 */
#include "http/request_target.h"

#include <cctype>

namespace zv::http {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Val()-style reading of a port; false when the number does not fit 0..65535.
bool readPort(std::string_view text, uint16_t& port) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Clamping at 65536 keeps the value from wrapping in 32 bits however many digits follow,
        // and the overflow flag stays set: "70000" overflows on its fifth digit.
        if (value > 65535) overflow = true, value = 65536;
    }
    // A sign with no digits after it, or "-0", reads as 0 and is accepted; any other negative
    // number is refused.
    if (overflow || (negative && value != 0)) {
        port = 0;
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

RequestTarget parseRequestTarget(std::string_view location, std::string_view documentPath) {
    RequestTarget t;
    std::string_view server = location;
    if (startsWithNoCase(server, "HTTP://")) {
        server.remove_prefix(7);
    } else if (startsWithNoCase(server, "HTTPS://")) {
        server.remove_prefix(8);
        t.tls = true;
    }

    t.objectPath = std::string(documentPath);
    if (size_t slash = server.find('/'); slash != std::string_view::npos) {
        // Example: location "host/sub" with document "/x.php" gives object path "/sub/x.php" and
        // server text "host".
        t.objectPath.insert(0, server.substr(slash));
        server = server.substr(0, slash);
    }

    if (size_t colon = server.find(':'); colon != std::string_view::npos) {
        t.host = std::string(server.substr(0, colon));
        // The port comes only from readPort here. "host:" yields port 0 and in range, and
        // "host:99999" yields port 0 and out of range.
        t.portInRange = readPort(server.substr(colon + 1), t.port);
    } else {
        t.host = std::string(server);
        t.port = t.tls ? 443 : 80;
    }
    return t;
}

std::string originUrl(const RequestTarget& target) {
    std::string url = target.tls ? "https://" : "http://";
    url += target.host;
    // Port 0 stands for the scheme default, so it is left out of the URL.
    if (target.port != 0) url += ":" + std::to_string(target.port);
    return url;
}

}  // namespace zv::http
