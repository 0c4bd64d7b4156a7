#include "json/add_wrapping.h"

#include <cstring>

namespace zv::json::detail {

std::string addedText(std::string text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (e - b != text.size()) {
        text.erase(e);
        text.erase(0, b);
    }
    if (std::memchr(text.data(), '\\', text.size())) {
        std::string out;
        out.reserve(text.size() + 16);
        for (char c : text) {
            if (c == '\\')
                out += "\\u005C";
            else
                out += c;
        }
        text = std::move(out);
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
