/*
 * Moves a key longer than 15 bytes into its own heap block, storing the block's address and length
 * inline under the far tag.
 */
#include "json/object_key.h"

namespace zv::json::detail {

void ObjectKey::setFar(std::string_view text) {
    char* p = new char[text.size()];
    std::memcpy(p, text.data(), text.size());
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(b_, &p, sizeof p);
    std::memcpy(b_ + sizeof p, &n, sizeof n);
    b_[kTag] = kFar;
}

}  // namespace zv::json::detail
