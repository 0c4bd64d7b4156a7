/*
 * Splits request header text into lines for a transport. It rejects any line without a colon and
 * adds kKeepAlive when no line sets Connection.
 */
#include "http/header_lines.h"

#include <cctype>

namespace zv::http {

namespace {
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}
}  // namespace

HeaderLines splitHeaderLines(std::string_view headerText) {
    HeaderLines out;
    bool hasConnection = false;
    while (!headerText.empty()) {
        size_t end = headerText.find('\n');
        std::string_view line = headerText.substr(0, end);
        // npos means the last line has no newline, so the rest of the text is consumed whole.
        headerText.remove_prefix(end == std::string_view::npos ? headerText.size() : end + 1);
        // Both CRLF and bare LF endings are accepted; blank lines, such as the closing CRLF CRLF,
        // are skipped.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.find(':') == std::string_view::npos) {
            // A bad line discards every line gathered so far, so the result never holds a partial
            // header.
            out.lines.clear();
            out.badLine = line;
            return out;
        }
        // The match ignores case, so "connection: close" also stops the keep-alive line from being
        // added.
        hasConnection = hasConnection || startsWithNoCase(line, "Connection:");
        out.lines.emplace_back(line);
    }
    if (!hasConnection) out.lines.emplace_back(kKeepAlive);
    return out;
}

std::string badHeaderText(const std::string& line) {
    return "Header line without a colon: " + line;
}

}  // namespace zv::http
