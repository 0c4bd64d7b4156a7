// Tables of every version we write, with field kinds we only carry (memo, currency, datetime,
// double, general): read, appended to and changed without damage to the bytes we do not own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

#include "import/engine/workspace.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;

// One field descriptor as written into the table header; `length` and `decimals` are single bytes,
// so a field is at most 255 wide.
struct RawField {
    const char* name;
    char type;
    uint8_t length;
    uint8_t decimals;
};

// Writes a table of `version` with `fields` and two records whose bytes are given.
std::string writeRawTable(const std::string& path, uint8_t version,
                          const std::vector<RawField>& fields,
                          const std::vector<std::string>& records) {
    // Visual FoxPro versions (0x30, 0x31) reserve 264 bytes after the descriptors, other versions
    // 2; the 0x0D terminator goes in the first of them. For dBase3 with two fields the header is
    // 32 + 64 + 2 = 98 bytes and a record 1 + 4 + 5 = 10.
    bool vfp = version == 0x30 || version == 0x31;
    size_t headerLength = 32 + 32 * fields.size() + (vfp ? 264 : 2);
    size_t recordLength = 1;
    for (const auto& f : fields) recordLength += f.length;
    std::string h(headerLength, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 126, h[2] = 12, h[3] = 12;
    // Byte 4 holds only the low byte of the record count, and byte 10 only the low byte of the
    // record length, which is enough for the small cases here.
    h[4] = static_cast<char>(records.size());
    h[8] = static_cast<char>(headerLength & 0xFF), h[9] = static_cast<char>(headerLength >> 8);
    h[10] = static_cast<char>(recordLength), h[11] = 0;
    h[29] = 0x01;  // code page 437
    size_t pos = 32, offset = 1;
    for (const auto& f : fields) {
        std::memcpy(&h[pos], f.name, std::strlen(f.name));
        h[pos + 11] = f.type;
        // Only Visual FoxPro descriptors store the field's offset within the record; it starts at
        // 1 because each record begins with one byte ahead of the fields.
        if (vfp) h[pos + 12] = static_cast<char>(offset);
        h[pos + 16] = static_cast<char>(f.length);
        h[pos + 17] = static_cast<char>(f.decimals);
        pos += 32;
        offset += f.length;
    }
    h[pos] = 0x0D;
    std::string file = h;
    for (const auto& r : records) {
        EXPECT_EQ(r.size(), recordLength);
        file += r;
    }
    // The file ends with 0x1A, which the test later expects still to be the last byte after
    // appending.
    file += '\x1A';
    std::ofstream(path, std::ios::binary) << file;
    return file;
}

// Reads a whole file as raw bytes, with no newline translation.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// textPos and numberPos are 1-based field numbers, the same numbering fieldGet and fieldPut take.
struct VersionCase {
    uint8_t version;
    std::vector<RawField> fields;
    std::vector<std::string> records;  // exactly 2
    int textPos, numberPos;            // a C and an N field to write
    const char* name;
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, ReadAppendAndChangeKeepOtherFieldsIntact) {
    const VersionCase& c = GetParam();
    rt::Settings saved = rt::settings();
    rt::settings().ansi = false;
    test::TempDir dir;
    std::string path = dir.file("T.DBF");
    std::string original = writeRawTable(path, c.version, c.fields, c.records);
    size_t recordLength = c.records[0].size();
    // The header length is what is left after two records and the trailing byte: for dBase3, 119 -
    // 2 * 10 - 1 = 98.
    size_t headerLength = original.size() - 2 * recordLength - 1;
    {
        Workspace ws;
        WorkArea& a = ws.use(path, "", true, false);
        ASSERT_TRUE(a.canWrite());
        EXPECT_EQ(a.recCount(), 2u);
        a.goTo(1);
        EXPECT_EQ(a.fieldGet(c.textPos).asText(), "abc ");
        EXPECT_EQ(a.fieldGet(c.numberPos).asInt(), 42);
        ASSERT_TRUE(a.rlock(1));
        // Text shorter than the field is padded with blanks, so "xyz" comes back as "xyz " below.
        a.fieldPut(c.textPos, Value::text("xyz"));
        a.fieldPut(c.numberPos, Value::integer(-7));
        // Appending makes record 3, which is why byte 4 must read 3 and the file must grow by
        // exactly one record.
        ASSERT_TRUE(a.append());
        a.fieldPut(c.textPos, Value::text("new"));
        ws.closeAll();
    }
    std::string after = slurp(path);
    ASSERT_EQ(after.size(), headerLength + 3 * recordLength + 1);
    EXPECT_EQ(after[0], static_cast<char>(c.version));
    EXPECT_EQ(after[4], 3);
    // Header bytes 1 to 7 may be rewritten on closing; from byte 8 on, lengths, descriptors and
    // the reserved area must stay byte for byte.
    EXPECT_EQ(after.substr(8, headerLength - 8), original.substr(8, headerLength - 8));
    // Record 1: only the two written fields changed.
    std::string r1 = after.substr(headerLength, recordLength);
    size_t offset = 1;
    for (int i = 0; i < static_cast<int>(c.fields.size()); ++i) {
        std::string was = c.records[0].substr(offset, c.fields[i].length);
        std::string now = r1.substr(offset, c.fields[i].length);
        if (i + 1 == c.textPos)
            EXPECT_EQ(now, "xyz ");
        else if (i + 1 == c.numberPos)
            EXPECT_EQ(now, std::string(c.fields[i].length - 2, ' ') + "-7");
        else
            EXPECT_EQ(now, was) << c.fields[i].name;
        offset += c.fields[i].length;
    }
    // Record 2 was never written, so it must be identical to the bytes given.
    EXPECT_EQ(after.substr(headerLength + recordLength, recordLength), c.records[1]);
    EXPECT_EQ(after.back(), '\x1A');
    rt::settings() = saved;
}

// Builds one record from its field bytes, with a leading blank as the byte ahead of the fields.
std::string rec(std::initializer_list<std::string> parts) {
    std::string r = " ";
    for (const auto& p : parts) r += p;
    return r;
}

// Filler for the binary fields; the test only checks that these bytes come back unchanged.
const std::string kBin8("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
const std::string kBin4("\x11\x00\x00\x00", 4);

// The cases put the C and N fields at different places among memo, general and binary fields, so
// offsets after the carried fields must be kept right; in VisualFoxPro the N field is the sixth.
const VersionCase kCases[] = {
    {0x03,
     {{"C", 'C', 4, 0}, {"N", 'N', 5, 0}},
     {rec({"abc ", "   42"}), rec({"def ", "    1"})},
     1,
     2,
     "dBase3"},
    {0x83,
     {{"C", 'C', 4, 0}, {"MEMO", 'M', 10, 0}, {"N", 'N', 5, 0}},
     {rec({"abc ", "        17", "   42"}), rec({"def ", "        18", "    1"})},
     1,
     3,
     "dBase3Memo"},
    {0xF5,
     {{"MEMO", 'M', 10, 0}, {"C", 'C', 4, 0}, {"G", 'G', 10, 0}, {"N", 'N', 5, 0}},
     {rec({"         5", "abc ", "         6", "   42"}),
      rec({"         7", "def ", "         8", "    1"})},
     2,
     4,
     "FoxPro2Memo"},
    {0x30,
     {{"C", 'C', 4, 0},
      {"M", 'M', 4, 0},
      {"Y", 'Y', 8, 0},
      {"T", 'T', 8, 0},
      {"B", 'B', 8, 2},
      {"N", 'N', 5, 0},
      {"I", 'I', 4, 0}},
     {rec({"abc ", kBin4, kBin8, kBin8, kBin8, "   42", kBin4}),
      rec({"def ", kBin4, kBin8, kBin8, kBin8, "    1", kBin4})},
     1,
     6,
     "VisualFoxPro"},
    {0x31,
     {{"I", 'I', 4, 0}, {"C", 'C', 4, 0}, {"N", 'N', 5, 0}},
     {rec({kBin4, "abc ", "   42"}), rec({kBin4, "def ", "    1"})},
     2,
     3,
     "VisualFoxProAutoinc"},
};

// Each instance is named after its case, so a failure shows the table version it came from.
INSTANTIATE_TEST_SUITE_P(Dbf, Versions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::engine
