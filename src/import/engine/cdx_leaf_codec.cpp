// Compact leaf pages: bit-packed (recno, dup, trail) entries and keys packed from the page end.
// The layout and a worked example are in cdx_format.h.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "import/engine/cdx_node.h"
#include "import/engine/coding.h"

namespace zv::engine::cdx {
namespace {

// Bits for the dup and trail counts of key length K: enough to hold K itself.
uint32_t countBits(uint32_t keyLength) {
    // For K = 10 this gives 4 bits, so a count from 0 to 15 covers every dup or trail length up to
    // K.
    return static_cast<uint32_t>(std::bit_width(keyLength));
}

// Each entry keeps entryBytes * 8 = recBits + 2 * countBits, with the trail count in the top bits,
// the dup count below it and the record number lowest.
struct LeafShape {
    uint32_t entryBytes;  // E
    uint32_t recBits;     // RB
    uint32_t countBits;   // DB = TB
};

// The smallest entry width (at least 3 bytes, as other writers start) whose record-number
// field holds maxRecno; the record field never exceeds the 32-bit mask word.
LeafShape shapeFor(uint32_t maxRecno, uint32_t keyLength) {
    // Example: K = 10 gives db = 4, and maxRecno 1000 needs 10 bits; e = 3 already gives rb = 16,
    // so the shape is {3, 16, 4}.
    uint32_t db = countBits(keyLength);
    uint32_t need = static_cast<uint32_t>(std::bit_width(maxRecno));
    for (uint32_t e = 3;; ++e) {
        uint32_t rb = 8 * e - 2 * db;
        // When rb would pass 32 first, the spare bits go to the counts: K = 7 (db = 3) with a
        // 32-bit maxRecno reaches e = 5, rb = 34, and returns {5, 32, 4}.
        if (rb > 32) return {e, 32, (8 * e - 32) / 2};
        if (rb >= need) return {e, rb, db};
    }
}

uint32_t lowBits(uint32_t bits) {
    // Shifting a 32-bit 1 by 32 is undefined, so the full mask is written out.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// A key made only of trail bytes gives K, so nothing of it is stored.
uint32_t trailCount(std::string_view key, char trail) {
    uint32_t n = 0;
    while (n < key.size() && key[key.size() - 1 - n] == trail) ++n;
    return n;
}

// Bytes shared with the previous key, capped at K - max(trail(prev), trail(cur)) so that the
// shared bytes never reach into the previous key's trail. Some writers share trail bytes too
// (one fixture writer stores "AGUS SALIM" then "AGUS SALIM 129" with 11 shared bytes); we
// decode that, but write the stricter form, which every reader rebuilds correctly, including
// one that keeps the previous key without its tail.
uint32_t dupCount(std::string_view prev, uint32_t prevTrail, std::string_view key, uint32_t trail) {
    // Example with K = 4 and trail ' ': previous "AB  " (trail 2) and current "ABC " (trail 1)
    // give cap = 2 and dup = 2, so only "C" is stored.
    uint32_t cap = static_cast<uint32_t>(key.size()) - std::max(prevTrail, trail);
    uint32_t n = 0;
    while (n < cap && prev[n] == key[n]) ++n;
    return n;
}

}  // namespace

// Entry integers are read little-endian upward from kLeafHeader, while each entry's key bytes are
// taken downward from the page end, so entry 0's bytes sit last in the page. The layout bytes,
// masks and free-space word are cross-checked against the entries.
bool decodeRawLeaf(std::span<const uint8_t, kPageSize> page, uint16_t keyLength,
                   std::vector<RawLeafEntry>& out, std::string& why) {
    const uint8_t* p = page.data();
    uint32_t n = coding::getLe16(p + kNodeCount);
    uint32_t recMask = coding::getLe32(p + kLeafRecMask);
    uint32_t dupMask = p[kLeafDupMask], trailMask = p[kLeafTrailMask];
    uint32_t rb = p[kLeafRecBits], db = p[kLeafDupBits], tb = p[kLeafTrailBits];
    uint32_t e = p[kLeafEntryBytes];
    // e is capped at 8 because getLeN fills a 64-bit value.
    if (e < 1 || e > 8 || rb + db + tb != 8 * e || rb > 32) {
        why = "leaf entry layout is invalid";
        return false;
    }
    if (n * e > kLeafSpace) {
        why = "leaf key count exceeds the page";
        return false;
    }
    if (recMask != lowBits(rb) || dupMask != lowBits(db) || trailMask != lowBits(tb)) {
        why = "leaf masks disagree with their bit counts";
        return false;
    }
    out.clear();
    out.reserve(n);
    uint32_t keyEnd = kPageSize;
    const uint32_t tableEnd = kLeafHeader + n * e;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t v = coding::getLeN(p + kLeafHeader + i * e, static_cast<int>(e));
        RawLeafEntry r;
        r.recno = static_cast<uint32_t>(v) & recMask;
        // With e = 3, rb = 16 and db = tb = 4: recno is v & 0xFFFF, dup is (v >> 16) & 15, and
        // trail is v >> 20.
        r.dup = static_cast<uint32_t>(v >> (8 * e - tb - db)) & dupMask;
        r.trail = static_cast<uint32_t>(v >> (8 * e - tb)) & trailMask;
        if (r.dup + r.trail > keyLength) {
            why = "leaf entry compresses more bytes than the key has";
            return false;
        }
        uint32_t stored = keyLength - r.dup - r.trail;
        // Key bytes growing down must stay above the table end for all n entries, not only those
        // read so far.
        if (keyEnd < tableEnd + stored) {
            why = "leaf keys overlap the entry table";
            return false;
        }
        if (i == 0 && r.dup != 0) {
            why = "first leaf entry shares bytes with no predecessor";
            return false;
        }
        keyEnd -= stored;
        // The view points into the caller's page buffer and is valid only while that buffer lives.
        r.stored = std::string_view(reinterpret_cast<const char*>(p + keyEnd), stored);
        out.push_back(r);
    }
    const uint32_t gap = keyEnd - tableEnd;
    if (coding::getLe16(p + kLeafFree) != gap) {
        why = "leaf free-space word " + std::to_string(coding::getLe16(p + kLeafFree)) +
              " disagrees with its entries (" + std::to_string(gap) + ")";
        return false;
    }
    return true;
}

bool decodeLeafNode(std::span<const uint8_t, kPageSize> page, const KeyFormat& fmt, Node& out,
                    std::string& why) {
    std::vector<RawLeafEntry> raw;
    if (!decodeRawLeaf(page, fmt.keyLength, raw, why)) return false;
    out.entries.clear();
    out.entries.reserve(raw.size());
    // prev starts as K zero bytes, but decodeRawLeaf ensures entry 0 has dup 0, so none of them
    // are used.
    std::string prev(fmt.keyLength, '\0');
    for (const RawLeafEntry& r : raw) {
        Entry en;
        en.key.reserve(fmt.keyLength);
        en.key.assign(prev, 0, r.dup);
        en.key.append(r.stored);
        en.key.append(r.trail, fmt.trail);
        en.recno = r.recno;
        prev = en.key;
        out.entries.push_back(std::move(en));
    }
    return true;
}

// This uses the same trail and dup rules and the same shapeFor width as encodeLeafNode, so its
// count matches what the encoder writes. Header bytes are not counted.
uint32_t leafBytes(const std::vector<Entry>& entries, size_t begin, size_t end,
                   const KeyFormat& fmt) {
    uint32_t maxRecno = 0, keyBytes = 0, prevTrail = 0;
    for (size_t i = begin; i < end; ++i) {
        const Entry& en = entries[i];
        maxRecno = std::max(maxRecno, en.recno);
        uint32_t trail = trailCount(en.key, fmt.trail);
        uint32_t dup = i == begin ? 0 : dupCount(entries[i - 1].key, prevTrail, en.key, trail);
        keyBytes += fmt.keyLength - dup - trail;
        prevTrail = trail;
    }
    return static_cast<uint32_t>(end - begin) * shapeFor(maxRecno, fmt.keyLength).entryBytes +
           keyBytes;
}

bool fits(bool leaf, const std::vector<Entry>& entries, size_t begin, size_t end,
          const KeyFormat& fmt) {
    if (!leaf) return end - begin <= interiorCapacity(fmt.keyLength);
    return leafBytes(entries, begin, end, fmt) <= kLeafSpace;
}

// Entries grow up from kLeafHeader and key bytes grow down from the page end. Encoding fails as
// soon as the next entry and its key would meet. The attribute and count are written by
// encodeNode.
bool encodeLeafNode(const Node& node, const KeyFormat& fmt, std::span<uint8_t, kPageSize> page) {
    uint8_t* p = page.data();
    uint32_t maxRecno = 0;
    for (const Entry& en : node.entries) maxRecno = std::max(maxRecno, en.recno);
    LeafShape shape = shapeFor(maxRecno, fmt.keyLength);
    const uint32_t e = shape.entryBytes, cb = shape.countBits;
    const uint32_t countMask = (1u << cb) - 1;
    const uint32_t recMask =
        shape.recBits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((1ull << shape.recBits) - 1);

    std::memset(p + kLeafHeader, 0, kLeafSpace);
    uint32_t keyEnd = kPageSize, prevTrail = 0;
    for (size_t i = 0; i < node.entries.size(); ++i) {
        const Entry& en = node.entries[i];
        uint32_t trail = trailCount(en.key, fmt.trail);
        uint32_t dup = i == 0 ? 0 : dupCount(node.entries[i - 1].key, prevTrail, en.key, trail);
        uint32_t stored = fmt.keyLength - dup - trail;
        // On false, the page keeps the entries already written before this one.
        if (keyEnd < kLeafHeader + (i + 1) * e + stored) return false;  // does not fit
        keyEnd -= stored;
        std::memcpy(p + keyEnd, en.key.data() + dup, stored);
        uint64_t v =
            (uint64_t(trail) << (8 * e - cb)) | (uint64_t(dup) << (8 * e - 2 * cb)) | en.recno;
        coding::putLeN(p + kLeafHeader + i * e, v, static_cast<int>(e));
        prevTrail = trail;
    }
    // used counts the entry table plus all stored key bytes; the remainder becomes the free-space
    // word that decodeRawLeaf compares with its gap.
    const uint32_t used = static_cast<uint32_t>(node.entries.size()) * e + (kPageSize - keyEnd);
    coding::putLe16(p + kLeafFree, static_cast<uint16_t>(kLeafSpace - used));
    coding::putLe32(p + kLeafRecMask, recMask);
    p[kLeafDupMask] = static_cast<uint8_t>(countMask);
    p[kLeafTrailMask] = static_cast<uint8_t>(countMask);
    p[kLeafRecBits] = static_cast<uint8_t>(shape.recBits);
    p[kLeafDupBits] = static_cast<uint8_t>(cb);
    p[kLeafTrailBits] = static_cast<uint8_t>(cb);
    p[kLeafEntryBytes] = static_cast<uint8_t>(e);
    return true;
}

}  // namespace zv::engine::cdx
