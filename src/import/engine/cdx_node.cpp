// Dispatch between the leaf and interior codecs, and the node invariants.
#include <cassert>
#include <cstring>

#include "import/engine/cdx_node.h"
#include "import/engine/coding.h"

namespace zv::engine::cdx {

bool decodeLeafNode(std::span<const uint8_t, kPageSize>, const KeyFormat&, Node&, std::string&);
bool decodeInteriorNode(std::span<const uint8_t, kPageSize>, const KeyFormat&, Node&, std::string&);
bool encodeLeafNode(const Node&, const KeyFormat&, std::span<uint8_t, kPageSize>);
bool encodeInteriorNode(const Node&, const KeyFormat&, std::span<uint8_t, kPageSize>);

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
    if (!onPageGrid(out.left) || !onPageGrid(out.right)) {
        why = "sibling link points outside the page grid";
        return false;
    }
    if (out.isRoot() && (out.left != kNone || out.right != kNone)) {
        why = "root page has siblings";
        return false;
    }
    if (!(out.isLeaf() ? decodeLeafNode(page, fmt, out, why)
                       : decodeInteriorNode(page, fmt, out, why)))
        return false;
    return entriesAscend(out.entries, fmt, why);
}

bool onPageGrid(uint32_t link) {
    return link == kNone || (link >= kHeaderSize && link % kPageSize == 0);
}

bool entriesAscend(const std::vector<Entry>& entries, const KeyFormat& fmt, std::string& why) {
    // Binary keys sort by their bytes in every engine. Character keys follow the collation of
    // the program that built the tag, so only what holds under any collation is checked: equal
    // keys come in ascending record order.
    const bool binary = fmt.trail == '\0';
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry& a = entries[i - 1];
        const Entry& b = entries[i];
        const bool sameKey = a.key == b.key;
        if ((binary || sameKey) && compareEntry(a.key, a.recno, b.key, b.recno) >= 0) {
            why = "entry " + std::to_string(i) + " is not above its predecessor within the page";
            return false;
        }
    }
    return true;
}

bool encodeNode(const Node& node, const KeyFormat& fmt, std::span<uint8_t, kPageSize> page) {
    uint8_t* p = page.data();
    coding::putLe16(p + kNodeAttr, node.attr);
    coding::putLe16(p + kNodeCount, static_cast<uint16_t>(node.entries.size()));
    coding::putLe32(p + kNodeLeft, node.left);
    coding::putLe32(p + kNodeRight, node.right);
    return node.isLeaf() ? encodeLeafNode(node, fmt, page) : encodeInteriorNode(node, fmt, page);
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
