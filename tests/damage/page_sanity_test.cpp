// The checks made on every load: an index page must pass its own sanity before anything uses
// it, and a table's header count must agree with its file size.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "import/engine/cdx_node.h"
#include "import/engine/coding.h"
#include "import/engine/dbf_header.h"

namespace zv::engine {
namespace {

using namespace cdx;
using Page = std::array<uint8_t, kPageSize>;

Page encode(const Node& n, const KeyFormat& fmt) {
    Page p{};
    encodeNode(n, fmt, p);
    return p;
}

const KeyFormat kNumeric{8, '\0'};
const KeyFormat kText{10, ' '};

// A root leaf of three numeric keys, as our encoder writes it (3-byte entries, 4-bit counts).
Node numericLeaf() {
    Node n;
    n.attr = kAttrLeaf | kAttrRoot;
    n.entries = {{coding::numericKey(21.0), 7, 0},
                 {coding::numericKey(21.5), 9, 0},
                 {coding::numericKey(40.0), 3, 0}};
    return n;
}

struct Damage {
    const char* name;
    std::function<Page()> page;
    const KeyFormat* fmt;
};

Page mutated(Node n, const KeyFormat& fmt, const std::function<void(uint8_t*)>& change) {
    Page p = encode(n, fmt);
    change(p.data());
    return p;
}

TEST(PageSanity, PagesThatFailTheirOwnChecksAreRefusedWithAReason) {
    const Damage cases[] = {
        {"free-space word off by one",
         [] {
             return mutated(numericLeaf(), kNumeric, [](uint8_t* p) {
                 coding::putLe16(p + kLeafFree, coding::getLe16(p + kLeafFree) + 1);
             });
         },
         &kNumeric},
        {"record mask wider than its bit count",
         [] {
             return mutated(numericLeaf(), kNumeric, [](uint8_t* p) {
                 coding::putLe32(p + kLeafRecMask, coding::getLe32(p + kLeafRecMask) << 1 | 1);
             });
         },
         &kNumeric},
        {"trail mask disagrees",
         [] { return mutated(numericLeaf(), kNumeric, [](uint8_t* p) { p[kLeafTrailMask] = 3; }); },
         &kNumeric},
        {"first entry shares bytes with nothing",
         [] {
             // Entry 0 is 3 bytes: recno (16 bits), dup (4), trail (4); set dup to 1.
             return mutated(numericLeaf(), kNumeric, [](uint8_t* p) { p[kLeafHeader + 2] |= 1; });
         },
         &kNumeric},
        {"left sibling off the page grid",
         [] {
             Node n = numericLeaf();
             n.attr = kAttrLeaf;
             return mutated(n, kNumeric, [](uint8_t* p) { coding::putLe32(p + kNodeLeft, 1000); });
         },
         &kNumeric},
        {"root with a right sibling",
         [] {
             return mutated(numericLeaf(), kNumeric,
                            [](uint8_t* p) { coding::putLe32(p + kNodeRight, 2048); });
         },
         &kNumeric},
        {"numeric keys out of order",
         [] {
             Node n = numericLeaf();
             std::swap(n.entries[0].key, n.entries[2].key);
             return encode(n, kNumeric);
         },
         &kNumeric},
        {"equal keys in falling record order",
         [] {
             Node n;
             n.attr = kAttrLeaf | kAttrRoot;
             n.entries = {{coding::charKey("SEMARANG", 10), 9, 0},
                          {coding::charKey("SEMARANG", 10), 7, 0}};
             return encode(n, kText);
         },
         &kText},
        {"interior page below the root without entries",
         [] {
             Node n;
             n.attr = 0;
             return encode(n, kNumeric);
         },
         &kNumeric},
    };
    for (const Damage& c : cases) {
        Node back;
        std::string why;
        EXPECT_FALSE(decodeNode(c.page(), *c.fmt, back, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    Node back;
    std::string why;
    EXPECT_TRUE(decodeNode(encode(numericLeaf(), kNumeric), kNumeric, back, why)) << why;
}

// Character keys follow the collation of the program that built the tag: distinct keys out of
// byte order are read (writing such a tag is refused elsewhere), not called damage.
TEST(PageSanity, CharacterKeysOfAnotherCollationStillDecode) {
    Node n;
    n.attr = kAttrLeaf | kAttrRoot;
    n.entries = {{coding::charKey("berat", 10), 1, 0}, {coding::charKey("BERAT", 10), 2, 0}};
    Node back;
    std::string why;
    EXPECT_TRUE(decodeNode(encode(n, kText), kText, back, why)) << why;
}

TEST(HeaderCount, AgreesWithTheFileSizeUpToOneRecordInFlight) {
    DbfHeader h;
    h.headerLength = 98;
    h.recordLength = 10;
    const struct {
        uint32_t count;
        uint64_t size;
        bool sound;
    } cases[] = {
        {10, 98 + 100, true},     // no end-of-file byte
        {10, 98 + 101, true},     // with it
        {0, 98, true},            // empty
        {0, 99, true},            // empty with the end-of-file byte
        {9, 98 + 101, true},      // record written, header not yet
        {11, 98 + 105, true},     // header counts a record being written
        {10, 98 + 105, true},     // a record being written, not counted yet
        {12, 98 + 101, false},    // two records missing
        {900, 98 + 3931, false},  // cut to 393 records
        {8, 98 + 101, false},     // two records the header does not count
        {10, 50, false},          // cut inside the header
    };
    for (const auto& c : cases) {
        h.recordCount = c.count;
        const std::string problem = dbfCountProblem(h, c.size);
        EXPECT_EQ(problem.empty(), c.sound) << c.count << " / " << c.size << ": " << problem;
    }
}

}  // namespace
}  // namespace zv::engine
