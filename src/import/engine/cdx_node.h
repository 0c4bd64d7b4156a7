#pragma once
// A decoded CDX tree node and the codecs between it and its 512-byte page (layout in
// cdx_format.h). Internal to the CDX code.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/cdx_format.h"

namespace zv::engine::cdx {

// What a codec must know about a tag's keys.
struct KeyFormat {
    uint16_t keyLength = 0;
    char trail = ' ';  // byte that fills the unstored tail of leaf keys
};

struct Entry {
    std::string key;     // full key, keyLength bytes
    uint32_t recno = 0;  // leaf and interior entries: the record number
    uint32_t child = 0;  // interior entries only: the child page offset
};

struct Node {
    uint32_t offset = 0;
    uint16_t attr = kAttrLeaf;
    uint32_t left = kNone;
    uint32_t right = kNone;
    std::vector<Entry> entries;

    bool isLeaf() const { return (attr & kAttrLeaf) != 0; }
    bool isRoot() const { return (attr & kAttrRoot) != 0; }
    // Debug check of what we write: full-length keys, no empty non-root interior node.
    void checkInvariants(const KeyFormat& fmt) const;
};

// Order of entries: key bytes, then record number.
int compareEntry(std::string_view keyA, uint32_t recnoA, std::string_view keyB, uint32_t recnoB);

// One leaf entry as stored, before the key is rebuilt from its predecessor.
struct RawLeafEntry {
    uint32_t recno = 0;
    uint32_t dup = 0;
    uint32_t trail = 0;
    std::string_view stored;  // view into the page
};

// Decoders return false with `why` set when the page bytes are not a valid node of this format.
// Besides the bounds every decode needs, a page must pass its own sanity checks: sibling links
// on the page grid, no siblings for a root, leaf masks that match their bit counts, a free-space
// word that matches the entries, a first entry that shares nothing, no empty interior page below
// the root, and ascending entries (entriesAscend). Corrupt bytes are an error, never an assert.
bool decodeRawLeaf(std::span<const uint8_t, kPageSize> page, uint16_t keyLength,
                   std::vector<RawLeafEntry>& out, std::string& why);
bool decodeNode(std::span<const uint8_t, kPageSize> page, const KeyFormat& fmt, Node& out,
                std::string& why);

// Whether a sibling link is "none" or a page offset past the file header.
bool onPageGrid(uint32_t link);
// Whether entries ascend by (key, recno): fully for binary keys (trail byte 0), and for
// character keys among equal keys only, since their order is the building program's collation.
bool entriesAscend(const std::vector<Entry>& entries, const KeyFormat& fmt, std::string& why);

// Bytes of leaf space (of 488) that entries[begin, end) need when they form one leaf.
uint32_t leafBytes(const std::vector<Entry>& entries, size_t begin, size_t end,
                   const KeyFormat& fmt);
// Whether entries[begin, end) fit one node of the given kind.
bool fits(bool leaf, const std::vector<Entry>& entries, size_t begin, size_t end,
          const KeyFormat& fmt);
// Encodes `node`; false (the page half written) when its entries do not fit one node.
bool encodeNode(const Node& node, const KeyFormat& fmt, std::span<uint8_t, kPageSize> page);

}  // namespace zv::engine::cdx
