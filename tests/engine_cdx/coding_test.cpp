/*
 * Checks the engine's key and integer coding. Numeric and date keys are compared with fixed byte
 * strings and decoded back, and the encoded numbers must sort the way their values do. Logic,
 * character and trailing-pad bytes, the little- and big-endian put/get helpers, and a Reader that
 * refuses to read past its span are also checked.
 */
#include "import/engine/coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zv::engine::coding {
namespace {

// Renders bytes as upper-case two-digit pairs separated by spaces, e.g. bytes 0x80 0x00 give "80
// 00".
std::string hex(std::string_view s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

TEST(CodingKeys, NumericKeysMatchPublishedBytes) {
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {0.0, "80 00 00 00 00 00 00 00"},  {-0.0, "80 00 00 00 00 00 00 00"},
        {1.0, "BF F0 00 00 00 00 00 00"},  {21.0, "C0 35 00 00 00 00 00 00"},
        {60.0, "C0 4E 00 00 00 00 00 00"}, {100.5, "C0 59 20 00 00 00 00 00"},
        {-1.0, "40 0F FF FF FF FF FF FF"}, {-21.0, "3F CA FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(numericKey(c.value)), c.bytes) << c.value;
        // Zero of either sign must decode to 0.0.
        EXPECT_EQ(numericKeyValue(numericKey(c.value)), c.value == 0 ? 0.0 : c.value);
    }
}

// The keys are compared as strings, i.e. byte by byte, and must rise with the values across sign
// changes and very small and very large magnitudes.
TEST(CodingKeys, NumericKeysSortLikeTheirValues) {
    std::vector<double> values = {-1e300, -97596.67, -210.0, -10.5, -1.0, -1e-300,  0.0,
                                  1e-300, 0.01,      1.0,    2.0,   10.5, 99411.48, 1e300};
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LT(numericKey(values[i - 1]), numericKey(values[i])) << values[i];
}

TEST(CodingKeys, DatesAreJulianDayNumbers) {
    EXPECT_EQ(hex(dateKey(rt::Date::fromYmd(2000, 1, 1))), "C1 42 B4 2C 80 00 00 00");
    EXPECT_EQ(hex(dateKey(rt::Date::fromYmd(1981, 1, 1))), "C1 42 A6 9F 00 00 00 00");
    // The empty date's key sorts below that of the first day of year 1.
    EXPECT_EQ(hex(dateKey(rt::Date())), "80 00 00 00 00 00 00 00");
    EXPECT_LT(dateKey(rt::Date()), dateKey(rt::Date::fromYmd(1, 1, 1)));
    rt::Date d = rt::Date::fromYmd(2024, 2, 29);
    EXPECT_EQ(dateKeyValue(dateKey(d)), d);
    EXPECT_TRUE(dateKeyValue(dateKey(rt::Date())).empty());
    // A key that decodes to no whole day number, here 2.5, gives an empty date.
    EXPECT_TRUE(dateKeyValue(numericKey(2.5)).empty());
}

TEST(CodingKeys, LogicAndCharacter) {
    EXPECT_EQ(logicKey(true), "T");
    EXPECT_EQ(logicKey(false), "F");
    EXPECT_EQ(charKey("AB", 5), "AB   ");
    EXPECT_EQ(charKey("ABCDEF", 3), "ABC");
    // Character keys pad with spaces, numeric ones with zero bytes.
    EXPECT_EQ(trailByte('C'), ' ');
    EXPECT_EQ(trailByte('N'), '\0');
}

TEST(CodingIntegers, RoundTripAndByteOrder) {
    std::array<uint8_t, 16> b{};
    putLe16(b.data(), 0x1234);
    putLe32(b.data() + 2, 0xA1B2C3D4);
    putBe32(b.data() + 6, 0xA1B2C3D4);
    // Only the low three bytes are written, so getLeN reads back 0xBBCCDD.
    putLeN(b.data() + 10, 0x0000BBCCDDull, 3);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[2], 0xD4);
    EXPECT_EQ(b[6], 0xA1);
    EXPECT_EQ(getLe16(b.data()), 0x1234);
    EXPECT_EQ(getLe32(b.data() + 2), 0xA1B2C3D4u);
    EXPECT_EQ(getBe32(b.data() + 6), 0xA1B2C3D4u);
    EXPECT_EQ(getLeN(b.data() + 10, 3), 0xBBCCDDu);
}

TEST(CodingReader, RefusesToReadPastTheSpan) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    // A read that does not fit fails and leaves the position where it was: after four bytes,
    // getLe16 fails and the position is still 4.
    Reader r(bytes);
    uint32_t v = 0;
    uint16_t w = 0;
    ASSERT_TRUE(r.getLe32(v));
    EXPECT_EQ(v, 0x04030201u);
    EXPECT_FALSE(r.getLe16(w));
    EXPECT_EQ(r.position(), 4u);
    uint8_t u = 0;
    EXPECT_TRUE(r.getU8(u));
    EXPECT_FALSE(r.getU8(u));
    EXPECT_FALSE(r.seek(6));
    uint64_t n = 0;
    EXPECT_TRUE(r.seek(0));
    // Nine bytes cannot fit a uint64_t, so this fails even though five bytes are available.
    EXPECT_FALSE(r.getLeN(n, 9));
    EXPECT_TRUE(r.getLeN(n, 5));
    EXPECT_EQ(n, 0x0504030201ull);
}

}  // namespace
}  // namespace zv::engine::coding
