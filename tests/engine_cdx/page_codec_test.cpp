// Page codecs at byte level: our encoder must write leaves exactly as other engines lay them
// out (bit widths, dup cap, key packing), or their readers rebuild wrong keys.
#include <gtest/gtest.h>

#include <array>

#include "cdx_test_util.h"
#include "import/engine/cdx_node.h"
#include "import/engine/cdx_pager.h"
#include "import/engine/cdx_tree.h"

namespace zv::engine::testing {
namespace {

using namespace cdx;

std::array<uint8_t, kPageSize> encode(const Node& n, const KeyFormat& fmt) {
    std::array<uint8_t, kPageSize> page{};
    encodeNode(n, fmt, page);
    return page;
}

// The worked example of the format contract (cdx_format.h).
TEST(CdxPageCodec, LeafMatchesWorkedExample) {
    const KeyFormat fmt{8, '\0'};
    Node n;
    n.attr = kAttrLeaf | kAttrRoot;
    n.entries = {{coding::numericKey(21.0), 7, 0}, {coding::numericKey(21.5), 9, 0}};
    auto page = encode(n, fmt);
    const uint8_t header[] = {0x03, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xDF, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x0F, 0x0F,
                              16,   4,    4,    3,    0x07, 0x00, 0x60, 0x09, 0x00, 0x52};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), page.begin()));
    EXPECT_EQ(page[509], 0x80);
    EXPECT_EQ(page[510], 0xC0);
    EXPECT_EQ(page[511], 0x35);
    Node back;
    std::string why;
    ASSERT_TRUE(decodeNode(page, fmt, back, why)) << why;
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].key, coding::numericKey(21.5));
    EXPECT_EQ(back.entries[1].recno, 9u);
}

// Equal character keys with long blank tails: the second stores nothing, and its dup count is
// capped by the tails, as other writers do.
TEST(CdxPageCodec, DupCountIsCappedByTrailingBlanks) {
    const KeyFormat fmt{30, ' '};
    Node n;
    n.entries = {{coding::charKey("Adelaide", 30), 428, 0},
                 {coding::charKey("Adelaide", 30), 1403, 0}};
    auto page = encode(n, fmt);
    std::vector<RawLeafEntry> raw;
    std::string why;
    ASSERT_TRUE(decodeRawLeaf(page, 30, raw, why));
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].dup, 0u);
    EXPECT_EQ(raw[0].trail, 22u);
    EXPECT_EQ(raw[1].dup, 8u);
    EXPECT_EQ(raw[1].trail, 22u);
    EXPECT_EQ(raw[1].stored.size(), 0u);

    // A longer key after a shorter one shares no byte of the shorter key's blank tail.
    const KeyFormat wide{60, ' '};
    n.entries = {{coding::charKey("AGUS SALIM", 60), 50, 0},
                 {coding::charKey("AGUS SALIM 129", 60), 129, 0}};
    page = encode(n, wide);
    ASSERT_TRUE(decodeRawLeaf(page, 60, raw, why));
    EXPECT_EQ(raw[1].dup, 10u);
    EXPECT_EQ(raw[1].trail, 46u);
    EXPECT_EQ(raw[1].stored, " 129");
}

// Record numbers beyond the 16 bits of a 3-byte entry widen the entries of that page only.
TEST(CdxPageCodec, WideRecordNumbersWidenEntries) {
    const struct {
        uint32_t recno;
        uint16_t keyLength;
        int entryBytes;
    } cases[] = {{65535, 8, 3},      {65536, 8, 4},      {0xFFFFFF, 8, 4}, {0x1000000, 8, 5},
                 {0xFFFFFFFF, 8, 5}, {0xFFFFFFFF, 1, 5}, {255, 240, 3},    {256, 240, 4}};
    for (const auto& c : cases) {
        const KeyFormat fmt{c.keyLength, ' '};
        Node n;
        n.entries = {{std::string(c.keyLength, 'A'), 1, 0},
                     {std::string(c.keyLength, 'B'), c.recno, 0}};
        auto page = encode(n, fmt);
        EXPECT_EQ(page[kLeafEntryBytes], c.entryBytes) << c.recno << "/" << c.keyLength;
        Node back;
        std::string why;
        ASSERT_TRUE(decodeNode(page, fmt, back, why)) << why;
        EXPECT_EQ(back.entries[1].recno, c.recno);
        EXPECT_EQ(back.entries[1].key, n.entries[1].key);
    }
}

// Whether every entry of a raw leaf keeps its shared bytes out of the previous key's trail,
// the form we write.
bool strictDupCounts(const std::array<uint8_t, kPageSize>& page, uint16_t keyLength) {
    std::vector<RawLeafEntry> raw;
    std::string why;
    if (!decodeRawLeaf(page, keyLength, raw, why)) return false;
    for (size_t i = 1; i < raw.size(); ++i)
        if (raw[i].dup > keyLength - std::max(raw[i].trail, raw[i - 1].trail)) return false;
    return true;
}

// Every leaf page of every fixture file decodes, and re-encodes to the identical bytes when its
// writer used our dup rule; otherwise to bytes that decode to the same entries.
TEST(CdxPageCodec, FixtureLeavesReencodeByteForByte) {
    for (const char* name : {"S_KONTNO.CDX", "S_SALORD.CDX", "S_SALOEX.CDX", "S_PELANG.CDX",
                             "S_STOCK.CDX", "S_JURNAL.CDX"}) {
        auto file = openFile(fixturesDir() / "ST_DB" / name, false);
        ASSERT_TRUE(file);
        auto index = CdxIndex::open(*file, name);
        Pager pager(*file, name);
        std::vector<std::pair<uint32_t, KeyFormat>> trees = {{0, KeyFormat{10, ' '}}};
        for (const TagInfo& t : index->tags())
            trees.push_back({t.headerOffset, KeyFormat{t.keyLength, coding::trailByte(t.keyType)}});
        int leaves = 0, identical = 0;
        for (const auto& [header, fmt] : trees) {
            Tree tree(pager, header, fmt);
            Pos pos = tree.search([](const Entry&) { return false; });
            for (uint32_t page = pos.page; page != kNone; ++leaves) {
                std::array<uint8_t, kPageSize> raw;
                pager.readBytes(page, raw.data(), raw.size());
                auto node = pager.node(page, fmt);
                // A page the other engine packed tighter than our encoding may not fit it at
                // all; the tree splits such a page instead of re-encoding it.
                if (!strictDupCounts(raw, fmt.keyLength) &&
                    leafBytes(node->entries, 0, node->entries.size(), fmt) > kLeafSpace) {
                    page = node->right;
                    continue;
                }
                auto ours = encode(*node, fmt);
                if (strictDupCounts(raw, fmt.keyLength)) {
                    EXPECT_EQ(ours, raw) << name << " page " << page;
                    ++identical;
                } else {
                    Node back;
                    std::string why;
                    ASSERT_TRUE(decodeNode(ours, fmt, back, why)) << why;
                    ASSERT_EQ(back.entries.size(), node->entries.size());
                    for (size_t i = 0; i < back.entries.size(); ++i) {
                        EXPECT_EQ(back.entries[i].key, node->entries[i].key);
                        EXPECT_EQ(back.entries[i].recno, node->entries[i].recno);
                    }
                }
                page = node->right;
            }
        }
        EXPECT_GT(leaves, 2) << name;
        EXPECT_GT(identical, 0) << name;
    }
}

// Interior pages too.
TEST(CdxPageCodec, FixtureRootsReencodeByteForByte) {
    auto file = openFile(fixturesDir() / "ST_DB" / "S_SALOEX.CDX", false);
    ASSERT_TRUE(file);
    auto index = CdxIndex::open(*file, "S_SALOEX.CDX");
    Pager pager(*file, "S_SALOEX.CDX");
    const KeyFormat fmt{8, '\0'};
    Tree tree(pager, index->tags()[0].headerOffset, fmt);
    std::array<uint8_t, kPageSize> raw;
    pager.readBytes(tree.root(), raw.data(), raw.size());
    auto root = pager.node(tree.root(), fmt);
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(encode(*root, fmt), raw);
}

}  // namespace
}  // namespace zv::engine::testing
