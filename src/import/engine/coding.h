#pragma once
// Byte encodings of the table engine: little- and big-endian integers and the CDX index keys.
// No other engine file shifts bytes by hand.
//
// Readers are checked: a Reader walks a span and reports a short read as false, so bytes from a
// file can never index past their buffer. Writers are unchecked: the caller guarantees room.
//
// CDX keys compare with memcmp in every engine that shares the files, so each encoding below is
// order-preserving under plain byte comparison:
//   numeric  8 bytes: the IEEE-754 double, big-endian; value >= 0: sign bit flipped; value < 0:
//            all 64 bits inverted. -0.0 is stored as +0.0.   0.0 -> 80 00 00 00 00 00 00 00,
//            1.0 -> BF F0 00.., -1.0 -> 40 0F FF FF FF FF FF FF.
//   date     8 bytes: the Julian Day Number as a double, encoded as numeric. The empty date is
//            JDN 0, so it sorts first: 80 00 00 00 00 00 00 00.
//   logic    1 byte: 'T' or 'F'.
//   char     the bytes (table code page), truncated or padded with blanks to the key length.
// Descending tags store the same bytes; only the walking direction differs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "runtime/date.h"

namespace zv::engine::coding {

// ---- integers: unchecked writers (dst must hold the width) and plain readers ----

inline void putLe16(uint8_t* dst, uint16_t v) {
    dst[0] = static_cast<uint8_t>(v);
    dst[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* dst, uint32_t v) {
    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putBe32(uint8_t* dst, uint32_t v) {
    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void putBe64(uint8_t* dst, uint64_t v) {
    for (int i = 0; i < 8; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * (7 - i)));
}
// The low `width` bytes of v, little-endian (width 1..8).
inline void putLeN(uint8_t* dst, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t getLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t getBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t getBe64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}
inline uint64_t getLeN(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// ---- checked reader over a span ----

// Reads fields front to back. Every get* returns false (and leaves the position unchanged) when
// fewer bytes remain than asked for; the span must outlive the Reader.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    bool seek(size_t pos) {
        if (pos > bytes_.size()) return false;
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) { return seek(pos_ + n); }

    bool getU8(uint8_t& v) {
        if (remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool getLe16(uint16_t& v) {
        return take(2, [&](const uint8_t* p) { v = coding::getLe16(p); });
    }
    bool getLe32(uint32_t& v) {
        return take(4, [&](const uint8_t* p) { v = coding::getLe32(p); });
    }
    bool getBe32(uint32_t& v) {
        return take(4, [&](const uint8_t* p) { v = coding::getBe32(p); });
    }
    bool getLeN(uint64_t& v, int width) {
        if (width < 1 || width > 8) return false;
        return take(static_cast<size_t>(width),
                    [&](const uint8_t* p) { v = coding::getLeN(p, width); });
    }
    bool getBytes(size_t n, std::string& out) {
        return take(n, [&](const uint8_t* p) { out.assign(reinterpret_cast<const char*>(p), n); });
    }

  private:
    template <class F>
    bool take(size_t n, F&& f) {
        if (remaining() < n) return false;
        f(bytes_.data() + pos_);
        pos_ += n;
        return true;
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// ---- CDX keys ----

inline constexpr size_t kNumericKeyLength = 8;
inline constexpr size_t kDateKeyLength = 8;
inline constexpr size_t kLogicKeyLength = 1;

// The 8-byte order-preserving key of a number (NaN is not a key value; the caller refuses it).
std::string numericKey(double value);
// The inverse of numericKey; `key` must hold 8 bytes.
double numericKeyValue(std::string_view key);
// The 8-byte key of a date (the empty date included).
std::string dateKey(const rt::Date& date);
// The date of an 8-byte date key; keys that are not a whole day number give the empty date.
rt::Date dateKeyValue(std::string_view key);
// "T" or "F".
std::string logicKey(bool value);
// `text` cut or padded with blanks to `keyLength` bytes.
std::string charKey(std::string_view text, size_t keyLength);

// The byte that pads the unstored tail of a compressed CDX leaf key: blank for character keys,
// zero for numeric, date and logic keys.
inline char trailByte(char keyType) {
    return keyType == 'C' ? ' ' : '\0';
}

}  // namespace zv::engine::coding
