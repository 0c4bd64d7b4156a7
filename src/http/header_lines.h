#pragma once
// The request header text of a post taken apart into lines, the same for every transport.
#include <string>
#include <string_view>
#include <vector>

namespace zv::http {

// HTTP/1.0 closes the connection after the reply unless the request asks to keep it; servers
// compare this value byte for byte.
inline constexpr std::string_view kKeepAlive = "Connection: Keep-Alive";
inline constexpr const char* kUserAgent = "Zovuvu/5";

struct HeaderLines {
    std::vector<std::string> lines;  // without line ends, empty lines dropped
    std::string badLine;             // the first line without a colon; lines is empty then
    bool ok() const { return badLine.empty(); }
};

// Splits CRLF- (or LF-) separated header text. Adds the keep-alive line unless the text has a
// Connection line of its own.
HeaderLines splitHeaderLines(std::string_view headerText);

// What the error detail says about a header line without a colon.
std::string badHeaderText(const std::string& line);

}  // namespace zv::http
