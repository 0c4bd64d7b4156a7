#include "json/add_wrapping.h"

#include <cstring>

namespace zv::json::detail {

std::string_view addedText(std::string_view text, std::string& scratch) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Most texts have no backslash, so the trimmed view of the caller's own text comes back
    // without a copy.
    if (!std::memchr(text.data(), '\\', text.size())) return text;
    scratch.clear();
    scratch.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\\')
            scratch += "\\u005C";
        else
            scratch += c;
    }
    return scratch;
}

std::string addedText(std::string text) {
    std::string scratch;
    const std::string_view added = addedText(std::string_view(text), scratch);
    // A view into scratch means that backslashes were replaced, so that copy is the result.
    if (added.data() == scratch.data()) return scratch;
    if (added.size() != text.size()) {
        // The tail is cut first so that the head offset stays right: for "  ab " the view starts
        // at 2 with size 2, erase(4) leaves "  ab", and erase(0, 2) leaves "ab".
        text.erase(static_cast<size_t>(added.data() - text.data()) + added.size());
        text.erase(0, static_cast<size_t>(added.data() - text.data()));
    }
    return text;
}

NodeRef wrapText(std::string text) {
    auto node = std::make_shared<JSONVALUE>();
    node->VALASSTRING(addedText(std::move(text)));
    return node;
}

NodeRef wrapValue(const rt::Value& value) {
    if (value.type() == rt::Type::Text) return wrapText(value.asText());
    return std::make_shared<JSONVALUE>(value);
}

NodeRef wrapObject(rt::ObjectRef object) {
    return std::make_shared<JSONVALUE>(rt::Value::object(std::move(object)));
}

}  // namespace zv::json::detail
