// The table check kvxcheck prints and the verifier runs in slices: slices agree with one whole
// check, a tag is checked again when another writer changes the index between slices, and a
// record caught between its write and its keys is looked at again before it counts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "demo_database.h"
#include "import/engine/table_check.h"
#include "import/engine/workspace.h"
#include "runtime/value.h"
#include "table_bytes.h"

namespace zv::testing {
namespace {

using engine::TableCheck;

std::vector<std::string> lines(const std::vector<engine::TagReport>& reports) {
    std::vector<std::string> out;
    for (const auto& r : reports) out.push_back(r.line());
    return out;
}

class TableCheckTest : public ::testing::Test {
  protected:
    TableCheckTest() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvcheck-XXXXXX").string();
        folder_ = ::mkdtemp(tmpl.data());
        db_ = tools::makeDemoDatabase(folder_, {.orders = 300, .linesPerOrder = 2}) + "/";
    }
    ~TableCheckTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Steps of one record chunk each until the check ends, calling `between` after each step.
    TableCheck::State sliced(TableCheck& check, const std::function<void(int)>& between = {}) {
        int steps = 0;
        while (check.step(std::chrono::microseconds(1)) == TableCheck::State::Running) {
            if (between) between(++steps);
            if (steps > 10000) break;
        }
        return check.state();
    }
    std::string folder_, db_;
};

TEST_F(TableCheckTest, SlicesAgreeWithOneWholeCheckOnSoundAndDamagedTables) {
    pokeNumber(db_ + "S_SALORD.KVX", 17, "KVSO_ID", 99999);
    for (const char* table : {"S_SALORD.KVX", "S_SALOEX.KVX", "S_KONTNO.KVX"}) {
        const auto whole = engine::checkTable(db_ + table);
        TableCheck check(db_ + table);
        int steps = 0;
        EXPECT_EQ(sliced(check, [&](int n) { steps = n; }), TableCheck::State::Done) << table;
        EXPECT_EQ(lines(check.reports()), lines(whole)) << table;
        if (std::string(table) != "S_KONTNO.KVX") {
            EXPECT_GT(steps, 5) << table;
        }
    }
    const auto salord = engine::checkTable(db_ + "S_SALORD.KVX");
    ASSERT_FALSE(salord.empty());
    EXPECT_FALSE(salord[0].ok);
    EXPECT_EQ(salord[0].problems.at(0), "record 17: its key is not in the tag");
    EXPECT_TRUE(engine::checkTable(db_ + "S_SALOEX.KVX").at(0).ok);
}

TEST_F(TableCheckTest, TagChangedBetweenSlicesIsCheckedAgainFromItsStart) {
    TableCheck check(db_ + "S_SALOEX.KVX");
    bool appended = false;
    sliced(check, [&](int step) {
        if (step != 3 || appended) return;
        engine::Workspace writer;
        engine::WorkArea& a = writer.use(db_ + "S_SALOEX.KVX", "", true, false);
        ASSERT_TRUE(a.append());
        a.fieldPut(a.fieldPos("SALORD_ID"), rt::Value::integer(7));
        a.commit();
        appended = true;
    });
    ASSERT_TRUE(appended);
    ASSERT_EQ(check.state(), TableCheck::State::Done);
    ASSERT_EQ(check.reports().size(), 1u);
    EXPECT_TRUE(check.reports()[0].ok) << check.reports()[0].line();
    EXPECT_EQ(check.reports()[0].keys, 601u);
    EXPECT_EQ(check.reports()[0].expected, 601u);
}

TEST_F(TableCheckTest, RecordBetweenItsWriteAndItsKeysIsLookedAtAgainBeforeItCounts) {
    const std::string path = db_ + "S_SALOEX.KVX";
    const std::string sound = fileBytes(path);
    pokeNumber(path, 100, "SALORD_ID", 99999);
    TableCheck settling(path);
    bool restored = false;
    sliced(settling, [&](int) {
        if (!restored && settling.recordsChecked() >= 100) {
            writeBytes(path, sound);  // the writer's keys arrived
            restored = true;
        }
    });
    ASSERT_TRUE(restored);
    ASSERT_EQ(settling.state(), TableCheck::State::Done);
    EXPECT_TRUE(settling.reports().at(0).ok) << settling.reports()[0].line();

    pokeNumber(path, 100, "SALORD_ID", 99999);  // and this time they never do
    TableCheck stale(path);
    EXPECT_EQ(sliced(stale), TableCheck::State::Done);
    EXPECT_EQ(lines(stale.reports()), lines(engine::checkTable(path)));
    EXPECT_FALSE(stale.reports().at(0).ok);
}

TEST_F(TableCheckTest, CutTableIsReportedByEveryTagAndAsDamageWithoutIndex) {
    std::string bytes = fileBytes(db_ + "S_SALORD.KVX");
    bytes.resize(bytes.size() - 2000);
    writeBytes(db_ + "S_SALORD.KVX", bytes);
    for (const auto& r : engine::checkTable(db_ + "S_SALORD.KVX")) {
        EXPECT_FALSE(r.ok);
        bool named = false;
        for (const auto& p : r.problems)
            named |= p.rfind("table header: the header counts 300", 0) == 0;
        EXPECT_TRUE(named) << r.line();
    }
    bytes = fileBytes(db_ + "S_TABLID.KVX");
    bytes.resize(bytes.size() / 2);
    writeBytes(db_ + "S_TABLID.KVX", bytes);
    TableCheck tablid(db_ + "S_TABLID.KVX");
    EXPECT_EQ(sliced(tablid), TableCheck::State::Damaged);
    EXPECT_NE(tablid.problem().find("the header counts 30 records"), std::string::npos)
        << tablid.problem();
}

}  // namespace
}  // namespace zv::testing
