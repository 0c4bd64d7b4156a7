#pragma once
// On-disk format of compact compound (CDX) index files. Internal to the CDX code.
//
// The file is a sequence of 512-byte pages; every pointer is a byte offset from the start of the
// file (a multiple of 512); -1 (FFFFFFFF) means "none". Integers are little-endian except the
// record number and child pointer of interior entries, which are big-endian.
//
// File header (offset 0, 1024 bytes) has the layout of a tag header; its tree is the tag
// directory: keys are tag names (10 bytes, blank padded), "record numbers" are the offsets of the
// tags' headers.
//
// Tag header (1024 bytes: 512 of fields, then a 512-byte expression pool)
//   off  size  meaning
//   0    4     root page offset
//   4    4     free-page list head (file header only; never read or written by us)
//   8    4     change counter (file header only; other engines compare it for inequality)
//   12   2     key length K (1..240)
//   14   1     options: 01 unique, 08 has FOR, 20 compact, 40 compound, 80 directory;
//              02/04/10 have conflicting meanings among engines and are refused for writing
//   15   1     signature 01
//   16   2,2   header length 1024, page length 512: only meaningful with the signature
//   20   4     "RCHB" written by one engine that can also use larger pages
//   494  8     VFP collation name, NUL padded; all zero = machine (byte) order
//   502  2     0 ascending, 1 descending (the tree is stored ascending either way)
//   504  2,2   FOR expression: offset in the pool, length including its NUL (1 = none)
//   508  2,2   key expression: offset in the pool, length including its NUL
//   512  512   expression pool: key text NUL, FOR text NUL
//
// Interior node (attribute 0, or 1 when it is the root)
//   0 attr(2)  2 count n(2)  4 left sibling(4)  8 right sibling(4)
//   12  n entries of K+8 bytes: full key (trail-padded), recno BE32, child offset BE32
//   Each entry holds the greatest (key, recno) of its child's subtree.
//
// Leaf node (attribute 2, or 3 when it is also the root)
//   0 attr(2)  2 n(2)  4 left(4)  8 right(4)  12 free bytes(2)  14 recno mask(4)
//   18 dup mask(1)  19 trail mask(1)  20 RB recno bits(1)  21 DB dup bits(1)  22 TB trail bits(1)
//   23 E bytes per entry(1)
//   24  n entries of E bytes each, an E-byte little-endian integer V:
//         recno = V & recnoMask, dup = (V >> (8E-TB-DB)) & dupMask, trail = V >> (8E-TB)
//       with RB + DB + TB == 8E (anything else is refused as corrupt).
//   Key bytes are packed from the end of the page downward: entry 0's stored bytes end at byte
//   512, entry 1's right below them, ... Entry i stores K - dup - trail bytes: its key is the
//   first `dup` bytes of key i-1, the stored bytes, then `trail` trail bytes (blank for
//   character keys, zero for the others). free = 488 - n*E - sum(stored).
//   The first entry has dup 0. We cap dup at K - max(trail(prev), trail(cur)), so shared bytes
//   never lie in the previous key's trail; some writers only cap at K - trail(cur) and share
//   trail bytes, which decodes the same when the previous key is rebuilt with its trail.
//
//   Worked example, K = 8 (DB = TB = 4), E = 3 so RB = 16, recno mask FFFF, masks 0F:
//     keys 21.0 = C0 35 00 00 00 00 00 00 (recno 7) then 21.5 = C0 35 80 00 00 00 00 00 (recno 9)
//     entry 0: trail 6, dup 0, stored "C0 35"      -> V = 6<<20 | 0<<16 | 7 = 0x600007
//              bytes 07 00 60, key bytes at 510..511
//     entry 1: trail 5, dup 2 (C0 35; cap 8-max(6,5) = 2), stored "80" -> V = 0x520009, bytes 09 00
//     52,
//              key byte at 509; free = 488 - 6 - 3 = 479.
//
// Ordering: entries are ascending by (key bytes under memcmp, recno); sibling pointers link
// every level left to right, with -1 at the ends.
#include <cstdint>

namespace zv::engine::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kHeaderSize = 1024;  // tag header incl. expression pool
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxKeyLength = 240;
inline constexpr uint32_t kDirectoryKeyLength = 10;
inline constexpr uint32_t kMaxTagNameLength = 10;
inline constexpr uint32_t kPoolSize = 512;

// Header field offsets.
inline constexpr uint32_t kHdrRoot = 0;
inline constexpr uint32_t kHdrFreeList = 4;
inline constexpr uint32_t kHdrCounter = 8;
inline constexpr uint32_t kHdrKeyLength = 12;
inline constexpr uint32_t kHdrOptions = 14;
inline constexpr uint32_t kHdrSignature = 15;
inline constexpr uint32_t kHdrExtHeaderLen = 16;
inline constexpr uint32_t kHdrExtPageLen = 18;
inline constexpr uint32_t kHdrExtSignature = 20;
inline constexpr uint32_t kHdrCollation = 0x1EE;
inline constexpr uint32_t kCollationSize = 8;
inline constexpr uint32_t kHdrDescending = 0x1F6;
inline constexpr uint32_t kHdrForPos = 0x1F8;
inline constexpr uint32_t kHdrForLen = 0x1FA;
inline constexpr uint32_t kHdrKeyPos = 0x1FC;
inline constexpr uint32_t kHdrKeyLen = 0x1FE;
static_assert(kHdrKeyLen + 2 == kPageSize, "the key expression length ends the field page");
static_assert(kHdrCollation + kCollationSize == kHdrDescending, "collation precedes the order");

// Option bits.
inline constexpr uint8_t kOptUnique = 0x01;
inline constexpr uint8_t kOptFor = 0x08;
inline constexpr uint8_t kOptCompact = 0x20;
inline constexpr uint8_t kOptCompound = 0x40;
inline constexpr uint8_t kOptDirectory = 0x80;
inline constexpr uint8_t kOptKnownTag = kOptUnique | kOptFor | kOptCompact | kOptCompound;

// Node attributes.
inline constexpr uint16_t kAttrRoot = 0x01;
inline constexpr uint16_t kAttrLeaf = 0x02;

// Node layout.
inline constexpr uint32_t kNodeAttr = 0;
inline constexpr uint32_t kNodeCount = 2;
inline constexpr uint32_t kNodeLeft = 4;
inline constexpr uint32_t kNodeRight = 8;
inline constexpr uint32_t kInteriorHeader = 12;
inline constexpr uint32_t kLeafFree = 12;
inline constexpr uint32_t kLeafRecMask = 14;
inline constexpr uint32_t kLeafDupMask = 18;
inline constexpr uint32_t kLeafTrailMask = 19;
inline constexpr uint32_t kLeafRecBits = 20;
inline constexpr uint32_t kLeafDupBits = 21;
inline constexpr uint32_t kLeafTrailBits = 22;
inline constexpr uint32_t kLeafEntryBytes = 23;
inline constexpr uint32_t kLeafHeader = 24;
inline constexpr uint32_t kLeafSpace = kPageSize - kLeafHeader;  // 488
static_assert(kLeafSpace == 488);

// Interior capacity for key length K: floor(500 / (K + 8)); 2 at the longest key.
constexpr uint32_t interiorCapacity(uint32_t keyLength) {
    return (kPageSize - kInteriorHeader) / (keyLength + 8);
}
static_assert(interiorCapacity(8) == 31 && interiorCapacity(10) == 27);
static_assert(interiorCapacity(kMaxKeyLength) == 2, "a split needs room for two entries");

}  // namespace zv::engine::cdx
