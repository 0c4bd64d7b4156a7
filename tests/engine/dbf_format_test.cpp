// The DBF byte layer: header build/parse, field encodings, versions we read and write.
#include <gtest/gtest.h>

#include <cstring>

#include "import/engine/dbf_header.h"
#include "import/engine/dbf_record_codec.h"
#include "import/engine/lock_scheme.h"
#include "runtime/codepage.h"

namespace zv::engine {
namespace {

using rt::Value;

FieldInfo field(const char* name, char type, uint16_t len, uint8_t dec, uint32_t offset = 1) {
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.length = len;
    f.decimals = dec;
    f.offset = offset;
    return f;
}

TEST(DbfHeader, BuiltHeaderParsesBackWithOffsetsAndLengths) {
    std::vector<FieldInfo> fields = {field("id", 'N', 10, 0),    field("Nama", 'C', 300, 0),
                                     field("TGL", 'D', 8, 0),    field("OK", 'L', 1, 0),
                                     field("NILAI", 'N', 16, 2), field("CNT", 'I', 4, 0)};
    std::string error;
    auto bytes = buildDbfHeader(0x03, fields, 0, 0, rt::Date::fromYmd(2026, 12, 12), &error);
    ASSERT_FALSE(bytes.empty()) << error;
    EXPECT_EQ(bytes.size(), 32u + 32u * 6 + 2);
    auto h = parseDbfPrefix(bytes, &error);
    ASSERT_TRUE(h) << error;
    ASSERT_TRUE(parseDbfFields(bytes, *h, &error)) << error;
    EXPECT_EQ(h->updateYear, 26);
    EXPECT_EQ(h->recordLength, 1 + 10 + 300 + 8 + 1 + 16 + 4);
    ASSERT_EQ(h->fields.size(), 6u);
    EXPECT_EQ(h->fields[1].name, "NAMA");
    EXPECT_EQ(h->fields[1].length, 300);  // long C field: length high byte in the decimals byte
    EXPECT_EQ(h->fields[2].offset, 1u + 10 + 300);
    EXPECT_EQ(h->fields[4].decimals, 2);
    EXPECT_EQ(h->fieldIndex("nilai"), 4);
    EXPECT_EQ(h->fieldIndex("NOPE"), -1);
    EXPECT_EQ(h->recordCountFromSize(h->headerLength + 3u * h->recordLength + 1), 3u);
}

TEST(DbfHeader, VisualFoxProHeaderCarriesBacklink) {
    std::vector<FieldInfo> fields = {field("A", 'C', 5, 0)};
    std::string error;
    auto bytes = buildDbfHeader(0x30, fields, 0x03, 0, rt::Date::fromYmd(2026, 1, 2), &error);
    ASSERT_FALSE(bytes.empty()) << error;
    EXPECT_EQ(bytes.size(), 32u + 32u + 1 + 263);
}

TEST(DbfHeader, CorruptOrUnsupportedHeadersAreErrorsNotCrashes) {
    std::vector<FieldInfo> fields = {field("A", 'C', 5, 0), field("B", 'N', 4, 0)};
    std::string error;
    auto good = buildDbfHeader(0x03, fields, 0, 0, rt::Date::fromYmd(2026, 1, 2), &error);
    struct Case {
        const char* what;
        void (*mutate)(std::vector<uint8_t>&);
    } cases[] = {
        {"unknown version", [](std::vector<uint8_t>& b) { b[0] = 0x8B; }},
        {"encrypted", [](std::vector<uint8_t>& b) { b[15] = 1; }},
        {"record length disagrees", [](std::vector<uint8_t>& b) { b[10] = 99; }},
        {"no terminator", [](std::vector<uint8_t>& b) { b[32 + 64] = 'X'; }},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(40); }},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.mutate(bytes);
        auto h = parseDbfPrefix(bytes, &error);
        bool ok = h && parseDbfFields(bytes, *h, &error);
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(DbfRecordCodec, NumbersAreRightAlignedWithTheFieldsDecimalsOrRefused) {
    struct Case {
        uint16_t len;
        uint8_t dec;
        Value v;
        const char* stored;  // nullptr: refused as overflow
    } cases[] = {
        {10, 0, Value::integer(1001), "      1001"},
        {10, 0, Value::integer(-27), "       -27"},
        {16, 2, Value::floating(-27598.6, 1), "       -27598.60"},
        {16, 2, Value::integer(5), "            5.00"},
        {6, 2, Value::floating(12.345, 3), " 12.35"},  // half away from zero
        {6, 2, Value::floating(-0.001, 3), "  0.00"},  // no negative zero
        {5, 0, Value::floating(2.5, 1), "    3"},
        {3, 0, Value::integer(999), "999"},
        {3, 0, Value::integer(1000), nullptr},
        {3, 0, Value::integer(-100), nullptr},
        {6, 2, Value::floating(1000.0, 2), nullptr},
        {10, 0, Value::floating(1e300 * 1e300, 0), nullptr},  // infinity
        // Whole floating values, written without the rounding path.
        {12, 2, Value::floating(-4500.0, 0), "    -4500.00"},
        {8, 0, Value::floating(-0.0, 0), "       0"},
        {6, 4, Value::floating(0.0, 2), "0.0000"},
        {20, 4, Value::floating(123456789012345.0, 0), "123456789012345.0000"},
        {17, 0, Value::floating(-9007199254740991.0, 0), "-9007199254740991"},
        {4, 0, Value::floating(12345.0, 0), nullptr},
    };
    for (const auto& c : cases) {
        FieldInfo f = field("N", 'N', c.len, c.dec);
        std::vector<uint8_t> rec(1 + c.len, '#');
        PutStatus st = encodeField(rec.data(), f, c.v, false);
        std::string bytes(rec.begin() + 1, rec.end());
        if (!c.stored) {
            EXPECT_EQ(st, PutStatus::Overflow) << c.len << "," << int(c.dec);
            EXPECT_EQ(bytes, std::string(c.len, '#')) << "record changed on overflow";
            continue;
        }
        ASSERT_EQ(st, PutStatus::Ok);
        EXPECT_EQ(bytes, c.stored);
        Value back = decodeField(rec.data(), f, false);
        EXPECT_NEAR(back.asDouble(), std::stod(c.stored), 1e-9);
    }
}

TEST(DbfRecordCodec, EachKindReadsBackWhatWasWritten) {
    std::vector<FieldInfo> fields = {field("C", 'C', 6, 0, 1),  field("D", 'D', 8, 0, 7),
                                     field("L", 'L', 1, 0, 15), field("I", 'I', 4, 0, 16),
                                     field("Y", 'Y', 8, 0, 20), field("B", 'B', 8, 2, 28)};
    std::vector<uint8_t> rec(36);
    blankRecord(rec.data(), rec.size(), fields);
    EXPECT_EQ(decodeField(rec.data(), fields[0], false).asText(), "      ");
    EXPECT_TRUE(decodeField(rec.data(), fields[1], false).asDate().empty());
    EXPECT_FALSE(decodeField(rec.data(), fields[2], false).asLogic());
    EXPECT_EQ(decodeField(rec.data(), fields[3], false).asInt(), 0);

    ASSERT_EQ(encodeField(rec.data(), fields[0], Value::text("abcdefgh"), false), PutStatus::Ok);
    EXPECT_EQ(decodeField(rec.data(), fields[0], false).asText(), "abcdef");
    rt::Date d = rt::Date::fromYmd(2024, 2, 29);
    ASSERT_EQ(encodeField(rec.data(), fields[1], Value::date(d), false), PutStatus::Ok);
    EXPECT_EQ(std::string(rec.begin() + 7, rec.begin() + 15), "20240229");
    EXPECT_EQ(decodeField(rec.data(), fields[1], false).asDate(), d);
    ASSERT_EQ(encodeField(rec.data(), fields[2], Value::logic(true), false), PutStatus::Ok);
    EXPECT_EQ(rec[15], 'T');
    ASSERT_EQ(encodeField(rec.data(), fields[3], Value::integer(-123456), false), PutStatus::Ok);
    EXPECT_EQ(decodeField(rec.data(), fields[3], false).asInt(), -123456);
    EXPECT_EQ(encodeField(rec.data(), fields[3], Value::integer(1ll << 40), false),
              PutStatus::Overflow);
    ASSERT_EQ(encodeField(rec.data(), fields[4], Value::floating(12.3456, 4), false),
              PutStatus::Ok);
    EXPECT_NEAR(decodeField(rec.data(), fields[4], false).asDouble(), 12.3456, 1e-9);
    ASSERT_EQ(encodeField(rec.data(), fields[5], Value::floating(-2.25, 2), false), PutStatus::Ok);
    EXPECT_EQ(decodeField(rec.data(), fields[5], false).asDouble(), -2.25);

    EXPECT_EQ(encodeField(rec.data(), fields[0], Value::integer(1), false),
              PutStatus::TypeMismatch);
    EXPECT_EQ(encodeField(rec.data(), fields[1], Value::text("20240101"), false),
              PutStatus::TypeMismatch);
    FieldInfo memo = field("M", 'M', 10, 0, 1);
    EXPECT_EQ(encodeField(rec.data(), memo, Value::text("x"), false), PutStatus::Unsupported);
}

TEST(DbfRecordCodec, OemTablesConvertTextBothWays) {
    FieldInfo f = field("C", 'C', 4, 0);
    std::vector<uint8_t> rec(5, ' ');
    std::string ansi = "\xC4\xE9";  // Ä é in Windows-1252
    ASSERT_EQ(encodeField(rec.data(), f, Value::text(ansi), /*oem=*/true), PutStatus::Ok);
    std::string oem = rt::ansiToOem(ansi);
    EXPECT_EQ(std::string(rec.begin() + 1, rec.begin() + 3), oem);
    EXPECT_EQ(decodeField(rec.data(), f, true).asText(), ansi + "  ");
    EXPECT_EQ(decodeField(rec.data(), f, false).asText(), oem + "  ");  // ANSI table: raw bytes
}

TEST(DbfRecordCodec, AsteriskFillFromOtherWritersReadsAsZero) {
    FieldInfo f = field("N", 'N', 5, 0);
    std::vector<uint8_t> rec = {' ', '*', '*', '*', '*', '*'};
    EXPECT_EQ(decodeField(rec.data(), f, false).asInt(), 0);
}

TEST(LockScheme, OffsetsOfEachScheme) {
    struct Case {
        LockSchemeKind kind;
        bool cdx;
        ByteRange header, rec5, file, indexWrite, indexRead;
    } cases[] = {
        {LockSchemeKind::Clipper,
         true,
         {1000000000, 1},
         {1000000005, 1},
         {1000000001, 1000000000},
         {0xFFFEFFFF, 0x10001},
         {0xFFFF0007, 1}},
        {LockSchemeKind::Ansi,
         true,
         {0x80000000, 1},
         {0x80000005, 1},
         {0x80000001, 0x7FFFFFFF},
         {0xFFFEFFFF, 0x10001},
         {0xFFFF0007, 1}},
        {LockSchemeKind::FoxPro,
         true,
         {0x7FFFFFFE, 1},
         {0x7FFFFFF9, 1},
         {0x77FFFFFF, 0x07FFFFFF},
         {0x7FFFFFFE, 1},
         {0x7FFFFFFE, 1}},
        {LockSchemeKind::FoxPro,
         false,
         {0x40000000, 1},
         {0x40000000 + 100 + 4 * 20, 1},
         {0x40000001, 0x3FFFFFFD},
         {0x7FFFFFFE, 1},
         {0x7FFFFFFE, 1}},
    };
    for (const auto& c : cases) {
        LockScheme s(c.kind, c.cdx, 100, 20);
        EXPECT_EQ(s.header(), c.header);
        EXPECT_EQ(s.record(5), c.rec5);
        EXPECT_EQ(s.file(), c.file);
        EXPECT_EQ(s.indexWrite(), c.indexWrite);
        EXPECT_EQ(s.indexRead(7), c.indexRead);
        // A file lock covers every record byte and leaves the header byte out.
        for (uint32_t r : {1u, 5u, 1000000u}) {
            ByteRange rb = s.record(r);
            EXPECT_TRUE(rb.offset >= s.file().offset &&
                        rb.offset < s.file().offset + s.file().length);
        }
        EXPECT_FALSE(s.header().offset >= s.file().offset &&
                     s.header().offset < s.file().offset + s.file().length);
    }
}

TEST(LockScheme, ChoiceFollowsCodePageMarkAndAnsiMode) {
    EXPECT_EQ(chooseLockScheme(0x00, false, false), LockSchemeKind::Clipper);
    EXPECT_EQ(chooseLockScheme(0x00, true, false), LockSchemeKind::Ansi);
    EXPECT_EQ(chooseLockScheme(0x01, true, false), LockSchemeKind::Clipper);  // OEM mark
    EXPECT_EQ(chooseLockScheme(0x03, false, false), LockSchemeKind::Ansi);    // ANSI mark
    EXPECT_EQ(chooseLockScheme(0xC9, false, false), LockSchemeKind::Ansi);
    EXPECT_EQ(chooseLockScheme(0x00, false, true), LockSchemeKind::FoxPro);
}

}  // namespace
}  // namespace zv::engine
