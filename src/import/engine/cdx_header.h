#pragma once
// The 1024-byte tag header (also the file header, whose tree is the tag directory). Layout in
// cdx_format.h. Internal to the CDX code.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "import/engine/cdx_format.h"

namespace zv::engine::cdx {

struct TagHeader {
    uint32_t root = 0;
    uint16_t keyLength = 0;
    uint8_t options = 0;
    bool descending = false;
    std::string collation;  // up to the first NUL of the 8-byte field
    std::string keyExpr;
    std::string forExpr;

    // Parses the header bytes; false with `why` when they cannot be a tag header.
    bool parse(std::span<const uint8_t, kHeaderSize> bytes, std::string& why);
    // The header bytes of a new tag (or file header when `directory`): signature 1, empty
    // collation, key expression at pool offset 0 and the FOR expression after it. The
    // expressions must fit the pool (key + FOR + 2 NULs <= 512).
    std::array<uint8_t, kHeaderSize> build(bool directory) const;
};

}  // namespace zv::engine::cdx
