/*
 * Byte-level text helpers behind the operators and functions: comparison, trimming, substrings,
 * padding and containment, all working on string_view and returning views where no new text is
 * needed.
 */
#include "import/engine/expr_text.h"

#include <algorithm>
#include <cstring>

namespace zv::engine::expr {

namespace {
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

// When the common prefix matches, only a shorter left side is less: "AB" against "ABC" gives -1,
// while "ABC" against "AB" gives 0. An empty right side therefore matches any left side.
int compareText(std::string_view left, std::string_view right) {
    size_t n = std::min(left.size(), right.size());
    if (n > 0) {
        int r = std::memcmp(left.data(), right.data(), n);  // memcmp compares unsigned bytes
        if (r != 0) return r < 0 ? -1 : 1;
    }
    return left.size() < right.size() ? -1 : 0;
}

std::string_view trimLeading(std::string_view t) {
    size_t b = 0;
    while (b < t.size() && isWhite(t[b])) ++b;
    return t.substr(b);
}

// Strips only spaces, whereas trimLeading and blankText also treat tabs, CR and LF as white.
std::string_view trimTrailing(std::string_view t) {
    size_t e = t.size();
    while (e > 0 && t[e - 1] == ' ') --e;
    return t.substr(0, e);
}

bool blankText(std::string_view t) {
    return std::all_of(t.begin(), t.end(), isWhite);
}

std::string descendText(std::string_view t) {
    std::string r(t);
    // Each byte becomes its negation modulo 256: 0x01 turns into 0xFF, and 0x00 stays 0x00.
    for (char& c : r) c = static_cast<char>(-static_cast<unsigned char>(c) & 0xFF);
    return r;
}

// start 0 is treated like 1, and a negative start counts from the end. A negative count means the
// rest of the text. For example, "ABCDE" with start -2 gives pos 3 and "DE".
std::string_view substrText(std::string_view t, long long start, long long count) {
    long long size = static_cast<long long>(t.size());
    long long pos;
    if (start < 0) {
        pos = std::max(0LL, size + start);
    } else {
        pos = start > 0 ? start - 1 : 0;
    }
    if (pos >= size) return {};
    long long len = size - pos;
    if (count >= 0 && count < len) len = count;
    if (len <= 0) return {};
    return t.substr(static_cast<size_t>(pos), static_cast<size_t>(len));
}

std::string_view leftText(std::string_view t, long long n) {
    if (n <= 0) return {};
    return t.substr(0, std::min<size_t>(t.size(), static_cast<size_t>(n)));
}

std::string_view rightText(std::string_view t, long long n) {
    if (n <= 0) return {};
    size_t k = std::min<size_t>(t.size(), static_cast<size_t>(n));
    return t.substr(t.size() - k);
}

// Text at least n long is cut to its first n bytes. Otherwise pad fills the text up to n
// characters, before it when left is set and after it otherwise.
std::string padText(std::string_view t, long long n, char pad, bool left) {
    if (n <= 0) return {};
    size_t want = static_cast<size_t>(n);
    if (t.size() >= want) return std::string(t.substr(0, want));
    std::string r;
    r.reserve(want);
    if (left) r.append(want - t.size(), pad);
    r.append(t);
    if (!left) r.append(want - t.size(), pad);
    return r;
}

bool containsText(std::string_view needle, std::string_view haystack) {
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

}  // namespace zv::engine::expr
