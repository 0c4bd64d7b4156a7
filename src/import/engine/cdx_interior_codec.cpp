// Interior pages: full keys with big-endian record number and child offset (cdx_format.h).
#include <cstring>

#include "import/engine/cdx_node.h"
#include "import/engine/coding.h"

namespace zv::engine::cdx {

// Each entry is keyLength key bytes followed by a big-endian record number and a big-endian child
// offset, with no prefix compression. The count word is checked against interiorCapacity before
// any entry is read.
bool decodeInteriorNode(std::span<const uint8_t, kPageSize> page, const KeyFormat& fmt, Node& out,
                        std::string& why) {
    const uint8_t* p = page.data();
    uint32_t n = coding::getLe16(p + kNodeCount);
    if (n > interiorCapacity(fmt.keyLength)) {
        why = "interior key count exceeds the page";
        return false;
    }
    // Only a root may hold no entries. isRoot reads out.attr, so the attribute must be set before
    // this call, as decodeNode does.
    if (n == 0 && !out.isRoot()) {
        why = "interior page below the root has no entries";
        return false;
    }
    out.entries.clear();
    out.entries.reserve(n);
    // With keyLength 10, each entry takes 18 bytes.
    const uint32_t width = fmt.keyLength + 8u;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = p + kInteriorHeader + i * width;
        Entry en;
        en.key.assign(reinterpret_cast<const char*>(e), fmt.keyLength);
        en.recno = coding::getBe32(e + fmt.keyLength);
        en.child = coding::getBe32(e + fmt.keyLength + 4);
        // A child of 0, one off the page grid, or one equal to kNone is rejected.
        if (en.child == 0 || en.child % kPageSize != 0 || en.child == kNone) {
            why = "interior entry points outside the page grid";
            return false;
        }
        out.entries.push_back(std::move(en));
    }
    return true;
}

bool encodeInteriorNode(const Node& node, const KeyFormat& fmt,
                        std::span<uint8_t, kPageSize> page) {
    if (node.entries.size() > interiorCapacity(fmt.keyLength)) return false;
    uint8_t* p = page.data();
    // Slots after the last entry are zeroed; the count, attribute and sibling words are written by
    // encodeNode.
    std::memset(p + kInteriorHeader, 0, kPageSize - kInteriorHeader);
    const uint32_t width = fmt.keyLength + 8u;
    for (size_t i = 0; i < node.entries.size(); ++i) {
        uint8_t* e = p + kInteriorHeader + i * width;
        const Entry& en = node.entries[i];
        std::memcpy(e, en.key.data(), fmt.keyLength);
        coding::putBe32(e + fmt.keyLength, en.recno);
        coding::putBe32(e + fmt.keyLength + 4, en.child);
    }
    return true;
}

}  // namespace zv::engine::cdx
