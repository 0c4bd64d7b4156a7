// The two engine tools: the index checker (as a program, on sound and on damaged tables) and
// the demo database maker (layouts, orders and key texts the importer relies on).
#include <gtest/gtest.h>

#include <fstream>

#include "demo_database.h"
#include "import/engine/workspace.h"
#include "runtime/settings.h"
#include "spawned_process.h"
#include "table_check.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;
namespace fs = std::filesystem;

// Runs the checker program on a whole folder, or on one table when `table` is given, with both
// output streams sent to the null device. It returns the exit code, or -1 when the process could
// not be started; the tests below read 0 as every tag holding and 1 as a failing tag.
int runChecker(const fs::path& folder, const std::string& table = {}) {
    std::vector<std::string> args{folder.string()};
    if (!table.empty()) args.push_back(table);
    testsupport::SpawnedProcess checker(
        ZV_KVXCHECK_EXE, args,
        {.outputFile = testsupport::kNullDevice, .errorFile = testsupport::kNullDevice});
    return checker.started() ? checker.wait() : -1;
}

// Turns off the `ansi` setting for each test and restores every saved setting afterwards, so other
// tests see the settings unchanged.
class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rt::settings();
        rt::settings().ansi = false;
    }
    void TearDown() override { rt::settings() = saved_; }
    rt::Settings saved_;
    test::TempDir dir_;
};

// The untouched fixtures must pass first; only then is one record altered in a copy, so a failure
// can only come from that change.
TEST_F(Tools, CheckerPassesTheFixturesAndFindsARecordChangedBehindTheIndex) {
    EXPECT_EQ(runChecker(test::fixtureRoot() / "ST_DB"), 0);
    fs::path db = test::copyFixtureDb(dir_);
    // Change KVSO_ID of record 2 in the table bytes only: its key no longer matches the tag.
    uint32_t kvsoOffset = 0;
    {
        Workspace ws;
        WorkArea& a = ws.use((db / "S_SALORD.KVX").string(), "", true, true);
        kvsoOffset = a.fieldInfo(a.fieldPos("KVSO_ID")).offset;
    }
    {
        // Record 1 starts right after the header, so record 2 starts at 1314 + 674 = 1988, and the
        // field's offset within the record is added to that.
        const long headerLength = 1314, recordLength = 674;  // from the fixture manifest
        std::fstream f(db / "S_SALORD.KVX", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(headerLength + recordLength + kvsoOffset);
        // Only the table file is written; the index keeps the old key, which is the drift the
        // checker must find.
        f.write("   4444444", 10);
    }
    // The damaged table fails, while another table in the same folder still passes, so the
    // checker's result is scoped to the table named.
    EXPECT_EQ(runChecker(db, "S_SALORD"), 1);
    EXPECT_EQ(runChecker(db, "S_SALOEX"), 0);
    bool kvsoFailed = false;
    // Every tag but KVSO_ID must still hold, which shows the check is per tag and not one verdict
    // for the table.
    for (const auto& r : zv::tools::checkTable((db / "S_SALORD.KVX").string())) {
        if (r.tag == "KVSO_ID")
            kvsoFailed = !r.ok;
        else
            EXPECT_TRUE(r.ok) << r.line();
    }
    EXPECT_TRUE(kvsoFailed);
}

// Each case sets how order numbers are built. For order 3 in 2026 the key is the number padded to
// 7 digits, "0000003", then the year for 3, year and month for 2, year, month and day for 1;
// division adds "000"; 0 leaves the number alone.
TEST_F(Tools, DemoDatabaseHasThePackagesLayoutsOrdersAndKeyTexts) {
    struct Case {
        int noSecara;
        bool noDivisi;
        const char* keyOfOrder3;  // NO = 3, 15 March 2026, division 0
    } cases[] = {{3, false, "00000032026"},
                 {2, false, "0000003202603"},
                 {1, false, "000000320260315"},
                 {3, true, "00000032026000"},
                 {0, false, "0000003"}};
    for (const auto& c : cases) {
        test::TempDir dir;
        tools::DemoOptions o;
        o.orders = 5;
        o.linesPerOrder = 2;
        o.noSecara = c.noSecara;
        o.noDivisi = c.noDivisi;
        o.kvSo = "http://demo.example";
        // Daily counters are turned on only in the case with NO_SECARA 1, which is the one whose
        // key carries the day.
        o.dailyCounters = c.noSecara == 1;
        fs::path db = tools::makeDemoDatabase(dir.path().string(), o);
        EXPECT_EQ(runChecker(db), 0);
        Workspace ws;
        WorkArea& kontro = ws.use((db / "S_KONTRO.KVX").string(), "", true, true);
        // Only the first 19 characters are compared, since the stored text is padded to the
        // field's width.
        EXPECT_EQ(rt::Value::text(kontro.fieldGet(kontro.fieldPos("KV_SO")).asText().substr(0, 19)),
                  Value::text("http://demo.example"));
        EXPECT_EQ(kontro.fieldGet(kontro.fieldPos("NO_SECARA")).asInt(), c.noSecara);
        EXPECT_EQ(kontro.fieldGet(kontro.fieldPos("NO_DIVISI")).asLogic(), c.noDivisi);
        WorkArea& salord = ws.use((db / "S_SALORD.KVX").string(), "", true, false);
        EXPECT_TRUE(salord.canWrite());
        EXPECT_EQ(salord.orderNames(), (std::vector<std::string>{"KVSO_ID", "NO", "ID"}));
        ASSERT_TRUE(salord.setOrder("NO"));
        ASSERT_TRUE(salord.seek(Value::text(c.keyOfOrder3))) << c.keyOfOrder3;
        EXPECT_EQ(salord.fieldGet(salord.fieldPos("ID")).asInt(), 3);
        ASSERT_TRUE(salord.setOrder("KVSO_ID"));
        // With five orders made, the last one's KVSO_ID is the base plus 5.
        EXPECT_TRUE(salord.seek(Value::integer(o.serverIdBase + 5)));
        WorkArea& saloex = ws.use((db / "S_SALOEX.KVX").string(), "", true, true);
        ASSERT_TRUE(saloex.setOrder("SALORD_ID"));
        ASSERT_TRUE(saloex.seek(Value::integer(4)));
        // Walks the SALORD_ID order from the first line of order 4 until the id changes or the end
        // is reached, counting that order's lines; it must equal linesPerOrder.
        int lines = 0;
        for (; !saloex.eof() && saloex.fieldGet(saloex.fieldPos("SALORD_ID")).asInt() == 4;
             saloex.skip(1))
            ++lines;
        EXPECT_EQ(lines, 2);
        WorkArea& kontno = ws.use((db / "S_KONTNO.KVX").string(), "", true, true);
        ASSERT_TRUE(kontno.setOrder("UNTUK"));
        bool counter = kontno.seek(Value::text("0050002026"));
        // The counter record is expected only for NO_SECARA 1 to 3, and absent for 0.
        EXPECT_EQ(counter, c.noSecara >= 1 && c.noSecara <= 3);
        WorkArea& tablid = ws.use((db / "S_TABLID.KVX").string(), "", true, true);
        // LAST_ID of S_SALORD must equal the five orders made.
        tablid.goTo(28);
        EXPECT_EQ(tablid.fieldGet(tablid.fieldPos("TEXT_ID")).asText().substr(0, 8), "S_SALORD");
        EXPECT_EQ(tablid.fieldGet(tablid.fieldPos("LAST_ID")).asInt(), 5);
    }
}

}  // namespace
}  // namespace zv::engine
