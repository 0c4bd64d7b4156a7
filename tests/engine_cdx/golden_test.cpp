// Reading index files written by an independent engine: every tag's definition, key count,
// first and last entries, and sample seeks agree with the golden files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cdx_test_util.h"

namespace zv::engine::testing {
namespace {

using nlohmann::json;

const char* const kIndexedTables[] = {"S_KONTNO", "S_SALORD", "S_SALOEX",
                                      "S_PELANG", "S_STOCK",  "S_JURNAL"};

// Reads fixturesDir()/manifest/<table>.json; an absent file leaves the stream empty, so the parse
// throws and the test fails in SetUp.
json manifest(const std::string& table) {
    std::ifstream in(fixturesDir() / "manifest" / (table + ".json"));
    return json::parse(in);
}

// One expected seek: the tag name, the key as text, whether it should be found, the record it
// should land on, and a kind label that only appears in failure messages.
struct SeekRow {
    std::string tag, key;
    bool found;
    uint32_t recno;
    std::string kind;
};

// Skips the header line and any row that does not split into exactly five tab-separated columns;
// found is true only for the literal "T", and a non-numeric record column makes stoul throw.
std::vector<SeekRow> seekRows(const std::string& table) {
    std::ifstream in(fixturesDir() / "seeks" / (table + ".tsv"));
    std::vector<SeekRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() != 5) continue;
        rows.push_back({cols[0], cols[1], cols[2] == "T",
                        static_cast<uint32_t>(std::stoul(cols[3])), cols[4]});
    }
    return rows;
}

// Each instance takes one table name, loads its manifest, and opens the index file the manifest
// names under ST_DB; every test reads tag i of the index against manifest tag i.
class GoldenIndex : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        table_ = GetParam();
        man_ = manifest(table_);
        file_ = openFile(fixturesDir() / "ST_DB" / man_["index_file"].get<std::string>(), false);
        // A fatal failure here skips the test body, so the tests never run with a null file_.
        ASSERT_TRUE(file_);
        index_ = CdxIndex::open(*file_, man_["index_file"].get<std::string>());
    }
    std::string table_;
    json man_;
    std::unique_ptr<platform::File> file_;
    std::unique_ptr<CdxIndex> index_;
};

TEST_P(GoldenIndex, TagDefinitionsInBagOrder) {
    const auto& tags = index_->tags();
    ASSERT_EQ(tags.size(), man_["tags"].size());
    for (size_t i = 0; i < tags.size(); ++i) {
        const json& g = man_["tags"][i];
        const TagInfo& t = tags[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.name, g["name"].get<std::string>());
        EXPECT_EQ(t.keyExpr, g["key"].get<std::string>());
        EXPECT_EQ(t.forExpr, g["for"].get<std::string>());
        EXPECT_EQ(t.unique, g["unique"].get<bool>());
        EXPECT_EQ(t.descending, g["descending"].get<bool>());
        EXPECT_EQ(t.keyLength, g["key_length"].get<int>());
        // Dates carry no mark of their own: an inferred binary key reads as numeric.
        const char want = g["key_type"].get<std::string>()[0];
        // For example, a golden "D" tag must read back as 'N', while "C" and "N" must match as
        // they are.
        EXPECT_EQ(t.keyType, want == 'D' ? 'N' : want);
        // A freshly opened tag has an inferred key type, so writes stay refused until setKeyType
        // confirms it with the golden type, 'D' included.
        EXPECT_FALSE(t.keyTypeConfirmed);
        EXPECT_EQ(t.collation, "");
        EXPECT_TRUE(index_->writeRefusal(static_cast<int>(i)).has_value());
        index_->setKeyType(static_cast<int>(i), want);
        EXPECT_FALSE(index_->writeRefusal(static_cast<int>(i)).has_value());
        // findTag returns the position in bag order, the same index the tags() vector uses.
        EXPECT_EQ(index_->findTag(g["name"].get<std::string>()), static_cast<int>(i));
    }
    EXPECT_EQ(index_->findTag("no_such"), -1);
}

TEST_P(GoldenIndex, KeysWalkAndStructure) {
    for (size_t i = 0; i < index_->tags().size(); ++i) {
        const json& g = man_["tags"][i];
        const int tag = static_cast<int>(i);
        const char type = g["key_type"].get<std::string>()[0];
        const size_t len = g["key_length"].get<size_t>();
        // The golden key type must be set before keys are built with keyFromText, so the cursor
        // keys and the expected keys share one encoding.
        index_->setKeyType(tag, type);
        SCOPED_TRACE(index_->tags()[i].name);

        EXPECT_EQ(index_->keyCount(tag), g["key_count"].get<uint64_t>());
        CdxCheckResult r = index_->check(tag);
        // Only the first problem is printed; the rest stay in r.problems.
        EXPECT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems.front());
        EXPECT_EQ(r.keyCount, g["key_count"].get<uint64_t>());
        EXPECT_TRUE(index_->keysInByteOrder(tag));

        // Forward from the top: the first ten, then the whole count.
        CdxCursor c = index_->first(tag);
        uint64_t walked = 0;
        for (; c.valid; index_->next(c), ++walked) {
            if (walked < 10) {
                // The golden "first" array holds [recno, key text] pairs in tag order.
                const json& e = g["first"][walked];
                EXPECT_EQ(c.recno, e[0].get<uint32_t>()) << "first #" << walked;
                EXPECT_EQ(c.key, keyFromText(type, e[1].get<std::string>(), len))
                    << "first #" << walked;
            }
        }
        EXPECT_EQ(walked, g["key_count"].get<uint64_t>());
        // Backward from the bottom: the last ten in reverse, then the whole count.
        c = index_->last(tag);
        walked = 0;
        for (; c.valid; index_->prev(c), ++walked) {
            if (walked < 10) {
                // "last" is stored in forward order, so the backward walk reads it from the end:
                // walked 0 compares last[9], and walked 3 compares last[6].
                const json& e = g["last"][9 - walked];
                EXPECT_EQ(c.recno, e[0].get<uint32_t>()) << "last #" << walked;
                EXPECT_EQ(c.key, keyFromText(type, e[1].get<std::string>(), len));
            }
        }
        EXPECT_EQ(walked, g["key_count"].get<uint64_t>());
    }
}

TEST_P(GoldenIndex, SampleSeeks) {
    // Maps each manifest tag name to its (type, length), so every seek row builds its key the same
    // way the manifest describes that tag.
    std::map<std::string, std::pair<char, size_t>> types;
    for (size_t i = 0; i < index_->tags().size(); ++i) {
        const json& g = man_["tags"][i];
        char type = g["key_type"].get<std::string>()[0];
        index_->setKeyType(static_cast<int>(i), type);
        types[g["name"].get<std::string>()] = {type, g["key_length"].get<size_t>()};
    }
    auto rows = seekRows(table_);
    ASSERT_FALSE(rows.empty());
    for (const SeekRow& row : rows) {
        const int tag = index_->findTag(row.tag);
        ASSERT_GE(tag, 0) << row.tag;
        auto [type, len] = types[row.tag];
        std::optional<uint32_t> got = index_->seek(tag, keyFromText(type, row.key, len));
        EXPECT_EQ(got.has_value(), row.found) << row.tag << " '" << row.key << "' " << row.kind;
        // The record is compared only when both sides found an entry; a mismatch in presence has
        // already failed on the line above.
        if (row.found && got) {
            EXPECT_EQ(*got, row.recno) << row.tag << " '" << row.key << "' " << row.kind;
        }
    }
}

// Creates one instance of every GoldenIndex test per table in kIndexedTables.
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenIndex, ::testing::ValuesIn(kIndexedTables));

// Depth from an independent reader of the same files (root interior over leaves = 2).
TEST(GoldenIndexShape, TreeDepths) {
    const struct {
        const char* file;
        const char* tag;
        int depth;
    } cases[] = {{"S_KONTNO.CDX", "UNTUK", 2},     {"S_SALORD.CDX", "NO", 2},
                 {"S_SALOEX.CDX", "SALORD_ID", 3}, {"S_PELANG.CDX", "NAMAD", 2},
                 {"S_JURNAL.CDX", "TGLID", 3},     {"S_JURNAL.CDX", "POSTED", 2}};
    for (const auto& c : cases) {
        auto f = openFile(fixturesDir() / "ST_DB" / c.file, false);
        ASSERT_TRUE(f);
        auto index = CdxIndex::open(*f, c.file);
        int tag = index->findTag(c.tag);
        ASSERT_GE(tag, 0);
        EXPECT_EQ(index->check(tag).depth, c.depth) << c.file << " " << c.tag;
    }
}

// A descending tag is stored ascending: equal keys come highest record first in tag order, so
// seeking a duplicate lands on its highest record.
TEST(GoldenIndexShape, DescendingDuplicatesComeHighestRecordFirst) {
    auto f = openFile(fixturesDir() / "ST_DB" / "S_PELANG.CDX", false);
    ASSERT_TRUE(f);
    auto index = CdxIndex::open(*f, "S_PELANG.CDX");
    const int nama = index->findTag("nama"), namad = index->findTag("NAMAD");
    // The key is padded to 60 bytes, the full key length of both name tags, so the seek matches
    // whole keys.
    const std::string key = coding::charKey("AGUS SALIM", 60);
    // The ascending tag lands on the lowest record holding the key (50); the descending one lands
    // on the highest (455).
    EXPECT_EQ(index->seek(nama, key), 50u);
    EXPECT_EQ(index->seek(namad, key), 455u);
    std::vector<uint32_t> asc, desc;
    // Steps forward from the first match and collects records for as long as the key stays equal,
    // giving the duplicate run in tag order.
    for (CdxCursor c = index->find(nama, key); c.valid && c.key == key; index->next(c))
        asc.push_back(c.recno);
    for (CdxCursor c = index->find(namad, key); c.valid && c.key == key; index->next(c))
        desc.push_back(c.recno);
    ASSERT_GE(asc.size(), 2u);
    EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
    // The descending run must be exactly the ascending run reversed.
    EXPECT_EQ(std::vector<uint32_t>(asc.rbegin(), asc.rend()), desc);
    // A prefix seek lands on the first entry in tag order that starts with it: its
    // predecessor does not, in either direction.
    for (int tag : {nama, namad}) {
        // The unpadded ten-byte prefix is used, so find positions on the first entry whose key
        // begins with it.
        CdxCursor c = index->find(tag, "AGUS SALIM");
        ASSERT_TRUE(c.valid);
        EXPECT_EQ(c.key.compare(0, 10, "AGUS SALIM"), 0);
        // prev returns false at the top of the tag, and then there is no predecessor to check.
        if (index->prev(c)) {
            EXPECT_NE(c.key.compare(0, 10, "AGUS SALIM"), 0);
        }
    }
    // The prefix seek gives the same record as the full padded key, 50.
    EXPECT_EQ(index->seek(nama, "AGUS SALIM"), 50u);  // the shortest such key comes first
}

}  // namespace
}  // namespace zv::engine::testing
