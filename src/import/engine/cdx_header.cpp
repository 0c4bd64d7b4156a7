/*
 * Converts between the 1024-byte tag header and a TagHeader. parse reads the fixed fields, checks
 * the key length and root offset, and takes both expressions out of the 512-byte pool that follows
 * the field page. build writes fresh header bytes, with the key expression at pool offset 0 and
 * the FOR expression right after its NUL.
 */
#include "import/engine/cdx_header.h"

#include <cassert>
#include <cstring>

#include "import/engine/coding.h"

namespace zv::engine::cdx {
namespace {

// Expression text at [pos, pos + len) of the pool, without its NUL. Writers that left the
// position/length words zero are read up to the first NUL, as other engines tolerate.
bool poolText(const uint8_t* pool, uint32_t pos, uint32_t len, std::string& out) {
    // A start at or past the pool's end is refused, even when the length is zero.
    if (pos >= kPoolSize) return false;
    // Length zero means reading up to the first NUL in the rest of the pool. Otherwise the stated
    // length, which counts the NUL, must end inside the pool: pos 500 with len 20 ends at 520 and
    // fails.
    uint32_t end = len == 0 ? kPoolSize : pos + len;
    if (end > kPoolSize) return false;
    const char* s = reinterpret_cast<const char*>(pool + pos);
    // strnlen stops at the first NUL in the range, so a length that counts the NUL yields the text
    // without it.
    out.assign(s, strnlen(s, end - pos));
    return true;
}

}  // namespace

bool TagHeader::parse(std::span<const uint8_t, kHeaderSize> bytes, std::string& why) {
    const uint8_t* p = bytes.data();
    root = coding::getLe32(p + kHdrRoot);
    keyLength = coding::getLe16(p + kHdrKeyLength);
    options = p[kHdrOptions];
    descending = coding::getLe16(p + kHdrDescending) != 0;
    const char* coll = reinterpret_cast<const char*>(p + kHdrCollation);
    collation.assign(coll, strnlen(coll, kCollationSize));
    if (keyLength == 0 || keyLength > kMaxKeyLength) {
        why = "key length " + std::to_string(keyLength) + " is out of range";
        return false;
    }
    // Offset 0 is the file header itself, so it cannot hold a root page.
    if (root == 0 || root % kPageSize != 0 || root == kNone) {
        why = "root page offset is invalid";
        return false;
    }
    const uint8_t* pool = p + kPageSize;
    if (!poolText(pool, coding::getLe16(p + kHdrKeyPos), coding::getLe16(p + kHdrKeyLen),
                  keyExpr) ||
        !poolText(pool, coding::getLe16(p + kHdrForPos), coding::getLe16(p + kHdrForLen),
                  forExpr)) {
        why = "expression lies outside the expression pool";
        return false;
    }
    return true;
}

std::array<uint8_t, kHeaderSize> TagHeader::build(bool directory) const {
    assert(keyExpr.size() + forExpr.size() + 2 <= kPoolSize);
    // The zeroed array supplies the NULs that end both expressions, and the all-zero collation
    // field.
    std::array<uint8_t, kHeaderSize> b{};
    uint8_t* p = b.data();
    coding::putLe32(p + kHdrRoot, root);
    coding::putLe16(p + kHdrKeyLength, keyLength);
    p[kHdrOptions] = directory ? uint8_t(kOptCompact | kOptCompound | kOptDirectory) : options;
    p[kHdrSignature] = 1;
    coding::putLe16(p + kHdrDescending, descending ? 1 : 0);
    const uint16_t keyLen = static_cast<uint16_t>(keyExpr.size() + 1);
    coding::putLe16(p + kHdrKeyPos, 0);
    coding::putLe16(p + kHdrKeyLen, keyLen);
    // The FOR text starts right after the key text's NUL. An empty FOR expression still gets
    // length 1, its lone NUL.
    coding::putLe16(p + kHdrForPos, keyLen);
    coding::putLe16(p + kHdrForLen, static_cast<uint16_t>(forExpr.size() + 1));
    std::memcpy(p + kPageSize, keyExpr.data(), keyExpr.size());
    std::memcpy(p + kPageSize + keyLen, forExpr.data(), forExpr.size());
    return b;
}

}  // namespace zv::engine::cdx
