// The fixture tables, written by an independent xBase engine, read through work areas: every
// field of every record, every tag walked both ways, every sample seek.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "import/engine/workspace.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Each name is a fixture table: Golden runs over all of them, and GoldenSeeks runs only over
// kIndexedTables. GoldenSeeks asserts that a seeks file exists, so a name may go in the second
// list only when that file is present.
const char* kTables[] = {"S_KONTRO", "S_KONCAB", "S_DIVISI", "S_TABLID", "S_KONTNO",
                         "S_SALORD", "S_SALOEX", "S_PELANG", "S_STOCK",  "S_JURNAL"};
const char* kIndexedTables[] = {"S_KONTNO", "S_SALORD", "S_SALOEX",
                                "S_PELANG", "S_STOCK",  "S_JURNAL"};

// Parses the table's JSON description from the fixture tree. The tests read record_count, the
// fields in table order, and, for each tag, name, key_count, key_type, first and last. A missing
// or malformed file makes json::parse throw, which fails the test.
json manifest(const std::string& table) {
    std::ifstream in(test::fixtureRoot() / "manifest" / (table + ".json"));
    return json::parse(in);
}

class Golden : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // The settings are global, so they are saved here and restored in TearDown; later suites
        // then run with the settings they started with.
        saved_ = rt::settings();
        rt::settings().ansi = false;  // OEM tables
    }
    void TearDown() override { rt::settings() = saved_; }
    std::string tablePath() const {
        return (test::fixtureRoot() / "ST_DB" / (std::string(GetParam()) + ".KVX")).string();
    }
    rt::Settings saved_;
};

TEST_P(Golden, EveryRecordReadsFieldByField) {
    json m = manifest(GetParam());
    Workspace ws;
    // Opened shared and read-only, so no test writes to the fixture files.
    WorkArea& a = ws.use(tablePath(), "", /*shared=*/true, /*readOnly=*/true);
    EXPECT_EQ(a.alias(), GetParam());
    EXPECT_EQ(a.recCount(), m["record_count"].get<uint32_t>());
    ASSERT_EQ(a.fieldCount(), static_cast<int>(m["fields"].size()));
    for (size_t i = 0; i < m["fields"].size(); ++i) {
        const json& f = m["fields"][i];
        int pos = a.fieldPos(f["name"].get<std::string>());
        // Positions are 1-based and must follow manifest order: the manifest's field i sits at
        // position i + 1.
        ASSERT_EQ(pos, static_cast<int>(i + 1));
        EXPECT_EQ(a.fieldWidth(pos), f["length"].get<int>());
        EXPECT_EQ(a.fieldDecimals(pos), f["decimals"].get<int>());
        EXPECT_EQ(std::string(1, a.fieldType(pos)), f["type"].get<std::string>());
    }
    // An unknown field name gives position 0 rather than an exception.
    EXPECT_EQ(a.fieldPos("NO_SUCH_FIELD"), 0);

    std::ifstream in(test::fixtureRoot() / "records" / (std::string(GetParam()) + ".jsonl"));
    std::string line;
    uint32_t lines = 0;
    while (std::getline(in, line)) {
        json r = json::parse(line);
        // Records are reached by number through goTo, so the JSONL lines may come in any order;
        // only their count is checked against recCount afterwards.
        uint32_t recno = r["recno"];
        a.goTo(recno);
        ASSERT_FALSE(a.eof());
        ASSERT_EQ(a.recno(), recno);
        EXPECT_EQ(a.deleted(), r["deleted"].get<bool>()) << recno;
        for (auto& [name, expected] : r["fields"].items()) {
            int pos = a.fieldPos(name);
            rt::Value v = a.fieldGet(pos);
            switch (a.fieldType(pos)) {
                case 'C':
                    EXPECT_EQ(v.asText(), expected.get<std::string>()) << recno << name;
                    break;
                case 'N': {
                    // Half a unit in the last decimal place: for 2 decimals, 0.5 * 10^-2 = 0.005,
                    // so the values only have to agree after rounding to the field's width.
                    double tolerance = 0.5 * std::pow(10.0, -a.fieldDecimals(pos));
                    EXPECT_NEAR(v.asDouble(), expected.get<double>(), tolerance) << recno << name;
                    // The returned value must also carry the field's decimal count, not just a
                    // close number.
                    EXPECT_EQ(v.decimals(), a.fieldDecimals(pos));
                    break;
                }
                case 'D':
                    EXPECT_EQ(v.asDate(), rt::Date::fromDtos(expected.get<std::string>()))
                        << recno << name;
                    break;
                case 'L':
                    EXPECT_EQ(v.asLogic(), expected.get<bool>()) << recno << name;
                    break;
                default:
                    FAIL() << "unexpected field type in fixture";
            }
        }
        ++lines;
    }
    // One line per record: a line count that differs from recCount means records are missing from,
    // or extra in, the record file.
    EXPECT_EQ(lines, a.recCount());
    // Going one past the last record must set eof.
    a.goTo(a.recCount() + 1);
    EXPECT_TRUE(a.eof());
}

// Turns a key string from the seeks file into a value of the tag's key type. 'N' becomes a
// floating value with 2 decimals, 'L' is true only for "T", and any other type, 'C' included, is
// seeked as text.
rt::Value seekValue(char keyType, const std::string& key) {
    switch (keyType) {
        case 'N':
            return rt::Value::floating(std::stod(key), 2);
        case 'D':
            return rt::Value::date(rt::Date::fromDtos(key));
        case 'L':
            return rt::Value::logic(key == "T");
        default:
            return rt::Value::text(key);
    }
}

TEST_P(Golden, EveryTagWalksInTagOrderBothWays) {
    json m = manifest(GetParam());
    Workspace ws;
    WorkArea& a = ws.use(tablePath(), "", true, true);
    std::vector<std::string> expectedOrders;
    for (const json& t : m["tags"]) expectedOrders.push_back(t["name"]);
    EXPECT_EQ(a.orderNames(), expectedOrders);
    for (const json& t : m["tags"]) {
        std::string name = t["name"];
        ASSERT_TRUE(a.setOrder(name));
        EXPECT_EQ(a.orderName(), name);
        std::vector<uint32_t> forward;
        // The walk is capped at recCount + 1 entries, so a tag whose links loop ends the loop and
        // then fails the size check instead of hanging.
        for (a.goTop(); !a.eof() && forward.size() <= a.recCount(); a.skip(1))
            forward.push_back(a.recno());
        EXPECT_EQ(forward.size(), t["key_count"].get<size_t>()) << name;
        std::vector<uint32_t> backward;
        // The backward walk stops once it has one entry more than the forward walk, which bounds
        // it the same way.
        for (a.goBottom(); !a.bof(); a.skip(-1)) {
            backward.push_back(a.recno());
            if (backward.size() > forward.size()) break;
        }
        // After reversing, equality means the backward walk met exactly the forward records in
        // mirror order.
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << name;
        const json& first = t["first"];
        for (size_t i = 0; i < first.size() && i < forward.size(); ++i)
            EXPECT_EQ(forward[i], first[i][0].get<uint32_t>()) << name << " first " << i;
        const json& last = t["last"];
        for (size_t i = 0; i < last.size() && i < forward.size(); ++i)
            EXPECT_EQ(forward[forward.size() - last.size() + i], last[i][0].get<uint32_t>())
                << name << " last " << i;
    }
    EXPECT_FALSE(a.setOrder("NO_SUCH_TAG"));
}

// Same fixture setup as Golden; a separate class only so it can be instantiated over
// kIndexedTables.
class GoldenSeeks : public Golden {};

TEST_P(GoldenSeeks, SampleSeeksLandWhereTheWritingEngineLanded) {
    fs::path seeks = test::fixtureRoot() / "seeks" / (std::string(GetParam()) + ".tsv");
    ASSERT_TRUE(fs::exists(seeks));
    json m = manifest(GetParam());
    std::map<std::string, char> keyTypes;
    for (const json& t : m["tags"]) keyTypes[t["name"]] = t["key_type"].get<std::string>()[0];
    Workspace ws;
    WorkArea& a = ws.use(tablePath(), "", true, true);
    std::ifstream in(seeks);
    std::string line;
    // The first line is a header row and carries no seek.
    std::getline(in, line);  // header
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> col;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '\t')) col.push_back(c);
        // Columns used: tag name, key, found flag ("T" when found), and expected record number.
        // The fifth column is not read.
        ASSERT_EQ(col.size(), 5u) << line;
        ASSERT_TRUE(a.setOrder(col[0]));
        // The key type comes from the manifest. A tag name not in the manifest gets '\0' from the
        // map, so its key is seeked as text.
        bool found = a.seek(seekValue(keyTypes[col[0]], col[1]));
        EXPECT_EQ(found, col[2] == "T") << line;
        EXPECT_EQ(a.found(), found);
        if (found)
            EXPECT_EQ(a.recno(), static_cast<uint32_t>(std::stoul(col[3]))) << line;
        else
            EXPECT_TRUE(a.eof()) << line;
        ++rows;
    }
    // Guards against an empty seeks file passing with no checks.
    EXPECT_GT(rows, 0);
}

// Each instance is named after its table, so failures are reported by table name.
INSTANTIATE_TEST_SUITE_P(Fixtures, Golden, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenSeeks, ::testing::ValuesIn(kIndexedTables),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zv::engine
