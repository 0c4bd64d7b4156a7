/*
 * Builds and reads back the CDX key bytes described in coding.h: numbers by a bit transform of the
 * double, dates through their day number, logic as one letter, char keys by cutting or
 * blank-padding.
 */
#include "import/engine/coding.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zv::engine::coding {

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559,
              "CDX numeric keys are IEEE-754 doubles");

std::string numericKey(double value) {
    // -0.0 compares equal to 0.0, so this stores +0.0; otherwise -0.0 would be inverted and sort
    // below +0.0.
    if (value == 0.0) value = 0.0;  // folds -0.0 into +0.0
    uint64_t bits = std::bit_cast<uint64_t>(value);
    bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
    std::string key(kNumericKeyLength, '\0');
    putBe64(reinterpret_cast<uint8_t*>(key.data()), bits);
    return key;
}

double numericKeyValue(std::string_view key) {
    uint64_t bits = getBe64(reinterpret_cast<const uint8_t*>(key.data()));
    // A set top bit marks a non-negative value, so clearing it undoes the flip; otherwise every
    // bit is inverted back.
    bits = (bits & 0x8000000000000000ull) ? (bits & ~0x8000000000000000ull) : ~bits;
    return std::bit_cast<double>(bits);
}

std::string dateKey(const rt::Date& date) {
    return numericKey(static_cast<double>(date.julian()));
}

rt::Date dateKeyValue(std::string_view key) {
    double v = numericKeyValue(key);
    // NaN, zero (the empty date's key) and fractional values fail here and give rt::Date().
    if (!(v >= 1.0 && v < 1e9) || std::floor(v) != v) return rt::Date();
    return rt::Date::fromJulian(static_cast<int64_t>(v));
}

std::string logicKey(bool value) {
    return value ? "T" : "F";
}

std::string charKey(std::string_view text, size_t keyLength) {
    std::string key(text.substr(0, keyLength));
    key.resize(keyLength, ' ');
    return key;
}

}  // namespace zv::engine::coding
