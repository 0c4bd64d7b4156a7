#include "json/object_key.h"

namespace zv::json::detail {

ObjectKey::ObjectKey(std::string_view text) {
    if (text.size() <= kTag) {
        // Copy only the key's bytes; the rest of the inline room is never read.
        std::memcpy(b_, text.data(), text.size());
        b_[kTag] = static_cast<char>(text.size());
        return;
    }
    char* p = new char[text.size()];
    std::memcpy(p, text.data(), text.size());
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(b_, &p, sizeof p);
    std::memcpy(b_ + sizeof p, &n, sizeof n);
    b_[kTag] = kFar;
}

}  // namespace zv::json::detail
