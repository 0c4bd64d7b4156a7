/*
 * Finds the 1-based position of a matching element. One scan template walks the positions allowed
 * by start and count. Each ASCANEXACT overload supplies its own match test: exact value equality,
 * a code block, or plain text equality.
 */
#include "json/ascan_exact.h"

namespace zv::json {

namespace {
// Walks the positions the scan may look at and returns the first one `match` accepts.
template <class Match>
size_t scan(size_t size, std::optional<int64_t> start, std::optional<int64_t> count, Match match) {
    if (size == 0) return 0;
    const int64_t n = static_cast<int64_t>(size);
    // The scan runs backwards from start, or from the last element, over at most -count positions;
    // for example, size 5 with count -2 and no start looks at 5 and then at 4.
    if (count && *count < 0) {
        int64_t from = start ? *start : n;
        if (from < 1 || from > n) return 0;
        int64_t todo = -*count;
        for (int64_t i = from; i >= 1 && todo > 0; --i, --todo)
            if (match(static_cast<size_t>(i - 1))) return static_cast<size_t>(i);
        return 0;
    }
    int64_t from = start ? *start : 1;
    if (from < 1 || from > n) return 0;
    // The scan runs forwards, and a count larger than what remains just stops at the end; a count
    // of zero looks at nothing and gives 0.
    int64_t todo = count ? *count : n;
    for (int64_t i = from; i <= n && todo > 0; ++i, --todo)
        if (match(static_cast<size_t>(i - 1))) return static_cast<size_t>(i);
    return 0;
}
}  // namespace

bool exactlyEqual(const rt::Value& a, const rt::Value& b) {
    // Numbers compare by value across kinds: two integers compare exactly as integers, and any
    // other pair compares as doubles, so integer 1 equals float 1.0.
    if (a.isNumeric() && b.isNumeric()) {
        if (a.type() == rt::Type::Integer && b.type() == rt::Type::Integer)
            return a.asInt() == b.asInt();
        return a.asDouble() == b.asDouble();
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case rt::Type::Nil:
            return true;
        case rt::Type::Text:
            return a.asText() == b.asText();
        case rt::Type::Date:
            return a.asDate() == b.asDate();
        case rt::Type::Logic:
            return a.asLogic() == b.asLogic();
        case rt::Type::Object:
            // Object references are equal only when both values hold the same reference.
            return a.asObject() == b.asObject();
        default:
            return false;
    }
}

size_t ASCANEXACT(const std::vector<rt::Value>& array, const rt::Value& value,
                  std::optional<int64_t> start, std::optional<int64_t> count) {
    return scan(array.size(), start, count,
                [&](size_t i) { return exactlyEqual(array[i], value); });
}

size_t ASCANEXACT(const std::vector<rt::Value>& array,
                  const std::function<bool(const rt::Value&)>& block, std::optional<int64_t> start,
                  std::optional<int64_t> count) {
    return scan(array.size(), start, count, [&](size_t i) { return block(array[i]); });
}

size_t ASCANEXACT(const std::vector<std::string>& array, std::string_view value,
                  std::optional<int64_t> start, std::optional<int64_t> count) {
    return scan(array.size(), start, count, [&](size_t i) { return array[i] == value; });
}

}  // namespace zv::json
