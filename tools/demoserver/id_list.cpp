/*
 * Splits an acknowledgement's id text at commas, trims each piece, and keeps, in order, the pieces
 * that parse completely as 32-bit unsigned numbers. For example, " 17, x, 18,," yields 17 and 18.
 */
#include "id_list.h"

#include <charconv>

namespace zv::demo {

namespace {

std::string_view trimmed(std::string_view piece) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = piece.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::vector<uint32_t> parseIdList(std::string_view text) {
    std::vector<uint32_t> ids;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = trimmed(text.substr(0, comma));
        // Without a comma the rest becomes empty, which ends the loop. A trailing comma leaves one
        // empty piece, which is skipped.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        uint32_t id = 0;
        const char* end = piece.data() + piece.size();
        const auto [ptr, ec] = std::from_chars(piece.data(), end, id);
        if (!piece.empty() && ec == std::errc() && ptr == end) ids.push_back(id);
    }
    return ids;
}

}  // namespace zv::demo
