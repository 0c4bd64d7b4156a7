// Dispatch between the leaf and interior codecs, and the node invariants.
#include <cassert>
#include <cstring>

#include "import/engine/cdx_node.h"
#include "import/engine/coding.h"

namespace zv::engine::cdx {

bool decodeLeafNode(std::span<const uint8_t, kPageSize>, const KeyFormat&, Node&, std::string&);
bool decodeInteriorNode(std::span<const uint8_t, kPageSize>, const KeyFormat&, Node&, std::string&);
void encodeLeafNode(const Node&, const KeyFormat&, std::span<uint8_t, kPageSize>);
void encodeInteriorNode(const Node&, const KeyFormat&, std::span<uint8_t, kPageSize>);

int compareEntry(std::string_view keyA, uint32_t recnoA, std::string_view keyB, uint32_t recnoB) {
    int c = keyA.compare(keyB);
    if (c != 0) return c < 0 ? -1 : 1;
    return recnoA < recnoB ? -1 : (recnoA > recnoB ? 1 : 0);
}

bool decodeNode(std::span<const uint8_t, kPageSize> page, const KeyFormat& fmt, Node& out,
                std::string& why) {
    const uint8_t* p = page.data();
    uint16_t attr = coding::getLe16(p + kNodeAttr);
    if (attr > (kAttrLeaf | kAttrRoot)) {
        why = "page is not a tree node (attribute " + std::to_string(attr) + ")";
        return false;
    }
    out.attr = attr;
    out.left = coding::getLe32(p + kNodeLeft);
    out.right = coding::getLe32(p + kNodeRight);
    return out.isLeaf() ? decodeLeafNode(page, fmt, out, why)
                        : decodeInteriorNode(page, fmt, out, why);
}

void encodeNode(const Node& node, const KeyFormat& fmt, std::span<uint8_t, kPageSize> page) {
    assert(fits(node.isLeaf(), node.entries, 0, node.entries.size(), fmt));
    uint8_t* p = page.data();
    coding::putLe16(p + kNodeAttr, node.attr);
    coding::putLe16(p + kNodeCount, static_cast<uint16_t>(node.entries.size()));
    coding::putLe32(p + kNodeLeft, node.left);
    coding::putLe32(p + kNodeRight, node.right);
    if (node.isLeaf())
        encodeLeafNode(node, fmt, page);
    else
        encodeInteriorNode(node, fmt, page);
}

void Node::checkInvariants([[maybe_unused]] const KeyFormat& fmt) const {
#ifndef NDEBUG
    // Order is not asserted: a node read from a foreign file may be out of byte order, which
    // keysInByteOrder() reports before anyone writes.
    for (const Entry& en : entries) assert(en.key.size() == fmt.keyLength);
    assert(isLeaf() || !entries.empty() || isRoot());
#endif
}

}  // namespace zv::engine::cdx
