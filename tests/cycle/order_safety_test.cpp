// Orders that cannot be written completely and safely: never acknowledged, one error line each
// naming the server id, no valid partial record left, the other orders carried on, and the
// order imported on a later delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "import/engine/workspace.h"
#include "importer_fixture.h"
#include "lock_holder.h"
#include "platform/fault_injection.h"
#include "table_check.h"

namespace zv::testing {
namespace {

class OrderSafetyTest : public ImporterFixture {
  protected:
    void SetUp() override { makeDatabase({.orders = 3, .linesPerOrder = 1}); }
    // Every index passes the checker; no server id on two headers; every header marked valid
    // has its id, and every line marked valid belongs to a valid header.
    void expectConsistent() {
        for (const auto& report : tools::checkFolder(stdb()))
            EXPECT_TRUE(report.ok) << report.line();
        std::set<int64_t> serverIds, validIds;
        for (const Record& h : headers()) {
            const int64_t id = h.num("KVSO_ID");
            if (id != 0) {
                EXPECT_TRUE(serverIds.insert(id).second) << "KVSO_ID twice: " << id;
            }
            if (h.text("DBF_VLD") == "MTST" && !h.deleted) {
                EXPECT_NE(h.num("ID"), 0);
                validIds.insert(h.num("ID"));
            }
        }
        for (const Record& l : lineRecords()) {
            if (l.text("DBF_VLD") == "MTST" && !l.deleted) {
                EXPECT_TRUE(validIds.count(l.num("SALORD_ID"))) << "line " << l.recno;
            }
        }
    }
    bool hasErrorNaming(const std::string& text) {
        for (const std::string& line : errorLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(OrderSafetyTest, HeaderLockedByAnotherProcessSkipsThatOrderUntilReleased) {
    // Order 50002 (header record 2) is delivered again while another user holds its header.
    server->queueOrders({orderFromJson(orderJson(60001, 1)), orderFromJson(orderJson(50002, 2)),
                         orderFromJson(orderJson(60002, 2))});
    testsupport::LockHolder holder(stdb() + "S_SALORD.KVX", testsupport::LockHolder::record(2));
    ASSERT_TRUE(holder.held()) << holder.reply();
    openWindow();
    clickStart(folder);
    EXPECT_EQ(lastIds(), "60001, 60002");
    EXPECT_TRUE(hasErrorNaming("SO ID 50002 not imported: its header is locked by another user"))
        << ::testing::PrintToString(errorLines());
    EXPECT_EQ(server->queue().ids(), std::vector<uint32_t>{50002});
    int liveOldLines = 0;
    for (const Record& l : lineRecords())
        if (l.num("SALORD_ID") == 2 && !l.deleted) ++liveOldLines;
    EXPECT_EQ(liveOldLines, 1);  // untouched

    holder.release();
    window->BUTTONSTARTEX();
    EXPECT_EQ(lastIds(), "50002");
    EXPECT_EQ(server->queue().size(), 0u);
    expectConsistent();
}

TEST_F(OrderSafetyTest, OldLineLockedByAnotherProcessSkipsTheOrderWithoutChangingIt) {
    server->queueOrders({orderFromJson(orderJson(50001, 2, {{"PO", "\"NEW\""}}))});
    testsupport::LockHolder holder(stdb() + "S_SALOEX.KVX",
                                   testsupport::LockHolder::record(1));  // the line of header 1
    ASSERT_TRUE(holder.held()) << holder.reply();
    openWindow();
    clickStart(folder);
    EXPECT_TRUE(hasErrorNaming("SO ID 50001 not imported: a line of it is locked"));
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
    EXPECT_NE(headers()[0].text("PO"), "NEW");
    EXPECT_EQ(lineRecords().size(), 3u);
    holder.release();
    window->BUTTONSTARTEX();
    EXPECT_EQ(headers()[0].text("PO"), "NEW");
    expectConsistent();
}

TEST_F(OrderSafetyTest, CounterLockedByAnotherProcessSkipsNewOrdersWithoutAppending) {
    // The counter record of kind 5, division 0, year 2026 in S_KONTNO.
    uint32_t counter = 0;
    for (const Record& r : readTable(stdb() + "S_KONTNO.KVX"))
        if (r.num("UNTUK") == 5 && r.num("TAHUN") == 2026) counter = r.recno;
    ASSERT_NE(counter, 0u);
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    {
        testsupport::LockHolder holder(stdb() + "S_KONTNO.KVX",
                                       testsupport::LockHolder::record(counter));
        ASSERT_TRUE(holder.held()) << holder.reply();
        openWindow();
        clickStart(folder);
    }
    EXPECT_TRUE(hasErrorNaming("SO ID 60001 not imported"));
    EXPECT_EQ(headers().size(), 3u);
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
    window->BUTTONSTARTEX();
    EXPECT_EQ(lastIds(), "60001");
    expectConsistent();
}

struct RefusedCase {
    const char* name;
    Members overrides;
    const char* reason;
};

class RefusedOrderTest : public OrderSafetyTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOrderTest, OthersImportedAndNoValidPartialRecord) {
    server->queueOrders({orderFromJson(orderJson(60001, 1)),
                         orderFromJson(orderJson(60002, 2, GetParam().overrides)),
                         orderFromJson(orderJson(60003, 1))});
    openWindow();
    clickStart(folder);
    EXPECT_EQ(lastIds(), "60001, 60003");
    EXPECT_TRUE(hasErrorNaming(std::string("SO ID 60002 not imported: ") + GetParam().reason))
        << ::testing::PrintToString(errorLines());
    EXPECT_EQ(headers().size(), 5u);
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOrderTest,
    ::testing::Values(
        RefusedCase{"LinesAnnouncedButMissing", {{"saloex", ""}}, "its lines are announced"},
        RefusedCase{"PercentTooWide", {{"DISC_PERST", "1000"}}, "field DISC_PERST cannot hold"},
        RefusedCase{"LineQuantityTooWide",
                    {{"saloex", "[{\"JUMLAH\":123456789012}]"}, {"totalsaloex", "1"}},
                    "field JUMLAH cannot hold"},
        RefusedCase{"NoDate", {{"TANGGAL", ""}}, "its date \"TANGGAL\" is empty or unreadable"},
        RefusedCase{"UnreadableDate",
                    {{"TANGGAL", "\"maybe\""}},
                    "its date \"TANGGAL\" is empty or unreadable"},
        RefusedCase{"LineNotAnObject",
                    {{"saloex", "[1]"}, {"totalsaloex", "1"}},
                    "line 1 is not an object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderSafetyTest, LongTextIsCutToTheField) {
    const std::string longName(100, 'N');
    server->queueOrders(
        {orderFromJson(orderJson(60001, 1, {{"PEL_NAMA", "\"" + longName + "\""}}))});
    openWindow();
    clickStart(folder);
    EXPECT_EQ(lastIds(), "60001");
    EXPECT_EQ(headers().back().text("PEL_NAMA"), std::string(60, 'N'));
}

TEST_F(OrderSafetyTest, RecordIdThatDoesNotFitLeavesNoValidHeader) {
    {
        engine::Workspace ws;
        engine::WorkArea& a = ws.use(stdb() + "S_TABLID.KVX", "", false, false);
        a.goTo(28);
        a.fieldPut(a.fieldPos("LAST_ID"), rt::Value::integer(9999999999));
        a.commit();
    }
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    openWindow();
    clickStart(folder);
    EXPECT_TRUE(hasErrorNaming("SO ID 60001 not imported"));
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
    const std::vector<Record> all = headers();
    ASSERT_EQ(all.size(), 4u);  // the appended header stays, deleted and without its mark
    EXPECT_TRUE(all.back().deleted);
    EXPECT_EQ(all.back().text("DBF_VLD"), "");
    EXPECT_EQ(all.back().num("KVSO_ID"), 0);
    EXPECT_EQ(lineRecords().size(), 3u);
    expectConsistent();
}

TEST_F(OrderSafetyTest, TableTheEngineWillNotWriteIsReportedAtTheOpenStep) {
    // Version 0x32 tables carry columns this engine reads but does not maintain.
    {
        std::FILE* f = std::fopen((stdb() + "S_SALOEX.KVX").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fputc(0x32, f);
        std::fclose(f);
    }
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    openWindow();
    clickStart(folder);
    ASSERT_EQ(errorLines().size(), 1u) << ::testing::PrintToString(lines());
    EXPECT_EQ(errorLines()[0].rfind("Could not write file S_SALOEX.KVX: ", 0), 0u)
        << errorLines()[0];
    EXPECT_EQ(headers().size(), 3u);
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
    EXPECT_EQ(server->queue().size(), 1u);
}

TEST_F(OrderSafetyTest, RootThatIsNotAnObjectIsReported) {
    server->replyNextWith("{\"salord\":1}");
    openWindow();
    clickStart(folder);
    EXPECT_TRUE(hasErrorNaming("no \"salord\" list"));
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
}

}  // namespace
}  // namespace zv::testing

namespace zv::testing {
namespace {

TEST_F(OrderSafetyTest, EveryWrittenFileFlushedOnceBeforeTheAcknowledgement) {
    server->queueOrders({orderFromJson(orderJson(60001, 2)), orderFromJson(orderJson(50002, 1))});
    std::map<std::string, int> syncs;
    size_t acknowledgementsAtFirstSync = 99;
    platform::setFileChangeObserver([&](const platform::FileChange& change) {
        if (change.kind != platform::FileChangeKind::Sync) return;
        if (syncs.empty()) acknowledgementsAtFirstSync = acknowledgements();
        ++syncs[std::filesystem::path(change.path).filename().string()];
    });
    openWindow();
    clickStart(folder);
    platform::clearFileChangeObserver();
    EXPECT_EQ(lastIds(), "60001, 50002");
    EXPECT_EQ(acknowledgementsAtFirstSync, 0u);
    // The acknowledgement is posted after the cycle's last sync: none came after it.
    const std::map<std::string, int> once = {{"S_KONTNO.KVX", 1}, {"S_TABLID.KVX", 1},
                                             {"S_SALORD.KVX", 1}, {"S_SALORD.CDX", 1},
                                             {"S_SALOEX.KVX", 1}, {"S_SALOEX.CDX", 1}};
    for (const auto& [file, count] : once) EXPECT_EQ(syncs[file], count) << file;
}

TEST_F(OrderSafetyTest, IndexThatNoLongerMatchesItsTableTakesTheOrderBackAndStopsTheCycle) {
    // While order 50002 is written, header 2's date is changed behind the index's back (its NO
    // key still says 2026): rewriting the header must take out a key the tag does not have.
    const std::string path = stdb() + "S_SALORD.KVX";
    bool changed = false;
    platform::setFileChangeObserver([&](const platform::FileChange& change) {
        if (changed || change.path.find("S_SALOEX.KVX") == std::string::npos) return;
        changed = true;
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const size_t headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
        const size_t recordLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
        const size_t second = headerLength + recordLength;
        // TGL_INPUT comes first, then TANGGAL.
        const size_t at = bytes.find("20260315", bytes.find("20260315", second) + 8);
        ASSERT_LT(at, second + recordLength);
        f.seekp(static_cast<std::streamoff>(at));
        f.write("20250315", 8);
    });
    server->queueOrders({orderFromJson(orderJson(50002, 2)), orderFromJson(orderJson(60001, 1)),
                         orderFromJson(orderJson(60002, 1))});
    openWindow();
    clickStart(folder);
    platform::clearFileChangeObserver();
    ASSERT_TRUE(changed);
    const std::vector<std::string> errors = errorLines();
    ASSERT_GE(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("SO ID 50002 not imported: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("table S_SALORD, tag NO: index does not match"), std::string::npos)
        << errors[1];
    EXPECT_NE(errors[1].find("no more orders are written this cycle"), std::string::npos);
    EXPECT_EQ(acknowledgements(), 0u);
    // The old order as it was; the lines appended for the new one taken out again; nothing of
    // the orders after it written.
    const std::vector<Record> all = headers();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].text("DBF_VLD"), "MTST");
    EXPECT_EQ(all[1].text("PO"), "");
    for (const Record& l : lineRecords()) {
        if (l.deleted) continue;
        EXPECT_EQ(l.text("DBF_VLD"), "MTST") << "line " << l.recno;
    }
}

TEST_F(OrderSafetyTest, LeftoversTakenOutAndUnfinishedOrderCompletedInPlace) {
    // What a crash can leave: header 2 (server id 50002) committed without its mark, a blank
    // appended header and a blank appended line, both unmarked.
    {
        engine::Workspace ws;
        engine::WorkArea& salord = ws.use(stdb() + "S_SALORD.KVX", "", false, false);
        salord.goTo(2);
        salord.fieldPut(salord.fieldPos("DBF_VLD"), rt::Value::text(""));
        salord.commit();
        salord.append();
        salord.commit();
        engine::WorkArea& saloex = ws.use(stdb() + "S_SALOEX.KVX", "", false, false);
        saloex.append();
        saloex.commit();
    }
    server->queueOrders({orderFromJson(orderJson(50002, 2, {{"PO", "\"DONE\""}}))});
    openWindow();
    clickStart(folder);
    EXPECT_EQ(lastIds(), "50002");
    const std::vector<std::string> info = lines(1);
    EXPECT_NE(std::find(info.begin(), info.end(), "Unfinished records taken out: 2"), info.end())
        << ::testing::PrintToString(info);
    const std::vector<Record> all = headers();
    ASSERT_EQ(all.size(), 4u) << "no second header for 50002";
    EXPECT_EQ(all[1].text("PO"), "DONE");
    EXPECT_EQ(all[1].text("DBF_VLD"), "MTST");
    EXPECT_TRUE(all[3].deleted);
    int live = 0;
    for (const Record& l : lineRecords()) {
        if (l.recno == 4) {
            EXPECT_TRUE(l.deleted) << "the blank line";
        }
        if (l.num("SALORD_ID") == 2 && !l.deleted) ++live;
    }
    EXPECT_EQ(live, 2);
    expectConsistent();
}

}  // namespace
}  // namespace zv::testing
