// Import cycles end to end: the main window on the scripted GUI, the demo order server on
// 127.0.0.1 and a demo accounting database in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "import/functions.h"
#include "importer_fixture.h"
#include "runtime/date.h"

namespace zv::testing {
namespace {

class CycleTest : public ImporterFixture {
  protected:
    // A database with three orders of one line each, the window started on it.
    void startWith(const std::vector<std::string>& orders) {
        makeDatabase({.orders = 3, .linesPerOrder = 1});
        for (const std::string& o : orders) server->queueOrders({orderFromJson(o)});
        openWindow();
        clickStart(folder);
    }
    const Record* header(int64_t serverId) {
        all_ = headers();
        for (const Record& r : all_)
            if (r.num("KVSO_ID") == serverId) return &r;
        return nullptr;
    }
    std::vector<Record> linesOf(int64_t headerId) {
        std::vector<Record> out;
        for (Record& r : lineRecords())
            if (r.num("SALORD_ID") == headerId) out.push_back(std::move(r));
        return out;
    }
    std::vector<Record> all_;
};

// Three orders already in the database mean the first imported order gets NO and ID 4 and the
// second gets 5. The record at position 27 of S_TABLID and the S_KONTNO row for UNTUK 5 and TAHUN
// 2026 must both end at 5, the last number handed out.
TEST_F(CycleTest, TwoOrdersImportedWithLinesNumbersIdsCountersAndAcknowledgement) {
    startWith({orderJson(60001, 2), orderJson(60002, 3)});
    const std::vector<std::string> info = lines();
    EXPECT_NE(std::find(info.begin(), info.end(), "Get SO Records: 2"), info.end());
    EXPECT_EQ(info.back(), "Update SO Records: 2");
    EXPECT_TRUE(errorLines().empty());
    EXPECT_EQ(lastIds(), "60001, 60002");
    EXPECT_EQ(server->queue().size(), 0u);

    const Record* first = header(60001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->num("NO"), 4);
    EXPECT_EQ(first->num("ID"), 4);
    EXPECT_EQ(first->text("DBF_VLD"), "MTST");
    EXPECT_EQ(first->num("IMP_OWNID"), 3);
    EXPECT_EQ(first->num("INPUT_OLEH"), -1);
    EXPECT_EQ((*first)["TGL_INPUT"].asDate(), rt::Date::today());
    EXPECT_EQ(first->num("WEB"), 1);
    // PUKUL is held in minutes: 8 × 60 + 30 = 510, the same value the TwoDigitHour case expects
    // for "08:30".
    EXPECT_EQ(first->num("PUKUL"), 510);
    EXPECT_EQ(first->text("PO"), "PO-60001");
    EXPECT_EQ((*first)["TANGGAL"].asDate(), rt::Date::fromYmd(2026, 3, 20));
    EXPECT_EQ((*first)["TGL_KIRIM"].asDate(), rt::Date::fromYmd(2026, 3, 21));
    EXPECT_EQ(first->num("TOT_HARGA"), 150000);
    EXPECT_EQ(first->text("EXP_JAM"), "");
    EXPECT_TRUE((*first)["EXP_TGL"].asDate().empty());
    const Record* second = header(60002);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->num("NO"), 5);
    EXPECT_EQ(second->num("ID"), 5);

    const std::vector<Record> firstLines = linesOf(4);
    ASSERT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines[0].text("DBF_VLD"), "MTST");
    EXPECT_EQ(firstLines[0].num("STOCK_ID"), 101);
    EXPECT_EQ(firstLines[1].text("CATATAN"), "line 2");
    EXPECT_DOUBLE_EQ(firstLines[1]["HARGA"].asDouble(), 25000.5);
    // The expected value is 60001 % 97. Since 60001 − 97 × 618 = 55, the field must hold 55.
    EXPECT_EQ(firstLines[1].num("PELANG"), 60001 % 97);
    EXPECT_EQ(linesOf(5).size(), 3u);

    // The counters agree with what was handed out.
    const std::vector<Record> tablid = readTable(stdb() + "S_TABLID.KVX");
    EXPECT_EQ(tablid.at(27).num("LAST_ID"), 5);
    int64_t yearCounter = -1;
    for (const Record& r : readTable(stdb() + "S_KONTNO.KVX"))
        if (r.num("UNTUK") == 5 && r.num("TAHUN") == 2026) yearCounter = r.num("LAST_00");
    EXPECT_EQ(yearCounter, 5);
}

// The order first comes with two lines. The second delivery brings one line and dates the two old
// ones. The third brings three lines and dates only that one line, which makes 3 dated lines. The
// live count always equals the lines of the latest delivery. The header must keep its record
// number, NO and ID each time.
TEST_F(CycleTest, RedeliveredOrderRewrittenInPlaceWithOldLinesDeletedAndDated) {
    startWith({orderJson(60001, 2), orderJson(60002, 2)});
    // This takes a copy, not the pointer, because the next call of header() refills all_ and
    // leaves earlier pointers dangling.
    const Record before = *header(60001);
    const size_t headerCount = headers().size();

    // Delivered a second and a third time: the lines dated by the second delivery are passed
    // over by the third (a dated line is never locked, so touching it again would fail).
    const struct {
        int lines;
        const char* po;
        int dated;
    } deliveries[] = {{1, "CHANGED", 2}, {3, "THIRD", 3}};
    for (const auto& delivery : deliveries) {
        SCOPED_TRACE(delivery.po);
        server->queueOrders({orderFromJson(
            orderJson(60001, delivery.lines, {{"PO", "\"" + std::string(delivery.po) + "\""}}))});
        window->BUTTONSTARTEX();
        EXPECT_EQ(lastIds(), "60001");
        EXPECT_EQ(headers().size(), headerCount);
        const Record after = *header(60001);
        EXPECT_EQ(after.recno, before.recno);
        EXPECT_EQ(after.num("NO"), before.num("NO"));
        EXPECT_EQ(after.num("ID"), before.num("ID"));
        EXPECT_EQ(after.text("PO"), delivery.po);
        int live = 0, dated = 0;
        for (const Record& line : lineRecords()) {
            // Lines of other orders are checked on every delivery. This catches a rewrite that
            // dates or deletes lines outside the redelivered order.
            if (line.num("SALORD_ID") != after.num("ID")) {
                // Every other order's lines stay as they were.
                EXPECT_FALSE(line.deleted) << "line " << line.recno;
                EXPECT_TRUE(line["TGL_HAPUS"].asDate().empty()) << "line " << line.recno;
            } else if (line.deleted) {
                ++dated;
                EXPECT_EQ(line["TGL_HAPUS"].asDate(), rt::Date::today());
            } else {
                ++live;
                EXPECT_TRUE(line["TGL_HAPUS"].asDate().empty());
            }
        }
        EXPECT_EQ(live, delivery.lines);
        EXPECT_EQ(dated, delivery.dated);
    }
}

// S_SALOEX is renamed away before the cycle opens its tables. The cycle must report one combined
// error line, send no acknowledgement and close every table it had already opened. Once the file
// is back, the next Start imports 60001.
TEST_F(CycleTest, TableMissingAtTheOpenStepIsReportedAndTheOthersClosed) {
    makeDatabase({.orders = 3, .linesPerOrder = 1});
    const std::string lines = stdb() + "S_SALOEX.KVX";
    std::filesystem::rename(lines, lines + ".away");
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    openWindow();
    clickStart(folder);
    EXPECT_EQ(errorLines(),
              std::vector<std::string>{
                  "Could not open file S_KONTNO.KVX or S_SALORD.KVX or S_SALOEX.KVX !"});
    EXPECT_EQ(acknowledgements(), 0u);
    // The three opened before it are closed again: the next cycle opens them anew.
    for (const char* alias : {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"})
        EXPECT_EQ(import::workspace().find(alias), nullptr) << alias;
    std::filesystem::rename(lines + ".away", lines);
    window->BUTTONSTARTEX();
    EXPECT_EQ(lastIds(), "60001");
}

// The order is found by its server id and rewritten in place. The header count stays 3 and NO
// stays 2. Header 2 ends with 3 lines: its old line dated and the two new ones.
TEST_F(CycleTest, OrderOfThePackageDatabaseFoundByServerIdIsRewritten) {
    // Order 50002 is already in the demo database (header 2, one line).
    startWith({orderJson(50002, 2)});
    EXPECT_EQ(lastIds(), "50002");
    EXPECT_EQ(headers().size(), 3u);
    EXPECT_EQ(header(50002)->num("NO"), 2);
    EXPECT_EQ(linesOf(2).size(), 3u);  // the old line dated, two new
}

// With totalsaloex set to 0, the order's two lines are not written. The existing single line of
// header 1 is still deleted.
TEST_F(CycleTest, LinesAnnouncedAsNoneAreNotWrittenButOldLinesStillGo) {
    startWith({orderJson(50001, 2, {{"totalsaloex", "0"}})});
    EXPECT_EQ(lastIds(), "50001");
    const std::vector<Record> lines1 = linesOf(1);
    ASSERT_EQ(lines1.size(), 1u);
    EXPECT_TRUE(lines1[0].deleted);
}

// Each case merges overrides into the order JSON, imports it, and reads one header field back as a
// double.
struct ValueCase {
    const char* name;
    Members overrides;
    const char* field;
    double expected;
};

class HeaderValueTest : public CycleTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(HeaderValueTest, WrittenFromTheOrder) {
    startWith({orderJson(60001, 1, GetParam().overrides)});
    const Record* h = header(60001);
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->fields.at(GetParam().field).asDouble(), GetParam().expected);
}

// The discount value, when nonzero, zeroes the percent. A percent stays when the value is 0. For
// times, "08:30" gives 510, "8:30" gives 480, "23:59" gives 1439 and an empty time gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderValueTest,
    ::testing::Values(ValueCase{"DiscountValueZeroesPercent",
                                {{"DISC_NILAI", "12.5"}, {"DISC_PERST", "10"}},
                                "DISC_PERST",
                                0},
                      ValueCase{"DiscountValueWritten",
                                {{"DISC_NILAI", "12.5"}, {"DISC_PERST", "10"}},
                                "DISC_NILAI",
                                12.5},
                      ValueCase{"PercentKeptWithoutValue",
                                {{"DISC_NILAI", "0"}, {"DISC_PERST", "10"}},
                                "DISC_PERST",
                                10},
                      ValueCase{"TwoDigitHour", {{"PUKUL", "\"08:30\""}}, "PUKUL", 510},
                      ValueCase{"OneDigitHour", {{"PUKUL", "\"8:30\""}}, "PUKUL", 480},
                      ValueCase{"LastMinute", {{"PUKUL", "\"23:59\""}}, "PUKUL", 1439},
                      ValueCase{"NoTime", {{"PUKUL", "\"\""}}, "PUKUL", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// For each server reply, the case gives the expected last information line and its image.
// tablesOpened says whether the cycle reaches the step that opens the tables.
struct ReplyCase {
    const char* name;
    const char* reply;  // nullptr: the server has nothing
    const char* line;   // the expected last line ("" for any error line)
    int image;
    bool tablesOpened;
};

class ReplyTest : public CycleTest, public ::testing::WithParamInterface<ReplyCase> {};

// After the reply, nothing may be acknowledged or written: 3 headers and 3 lines remain. The
// schedule stays active with no import running. A second run with S_TABLID renamed away then shows
// whether the tables are opened for this reply, because only an open attempt raises a "Missing
// file" box.
TEST_P(ReplyTest, ReportedAndNothingWritten) {
    const ReplyCase& c = GetParam();
    if (c.reply) server->replyNextWith(c.reply);
    startWith({});
    const std::vector<std::string> all = lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(gui.rows.back().image, c.image);
    // An empty expected line accepts any error text; only the image is checked then.
    if (*c.line) {
        // The script's address follows an error text.
        EXPECT_EQ(all.back().substr(0, std::strlen(c.line)), c.line);
    }
    EXPECT_EQ(acknowledgements(), 0u);
    EXPECT_EQ(headers().size(), 3u);
    EXPECT_EQ(lineRecords().size(), 3u);
    EXPECT_TRUE(window->scheduleActive);
    EXPECT_FALSE(window->importRunning);

    // Whether the cycle opens the tables for this reply: with one of them gone, opening it
    // shows the missing file.
    std::filesystem::rename(stdb() + "S_TABLID.KVX", stdb() + "S_TABLID.away");
    // The first run used up the scripted reply, so it is queued again for the second run.
    if (c.reply) server->replyNextWith(c.reply);
    const size_t boxes = gui.errorBoxes.size();
    window->BUTTONSTARTEX();
    bool opened = false;
    // Only the boxes added by the second run are scanned, so boxes from the first run cannot
    // count.
    for (size_t i = boxes; i < gui.errorBoxes.size(); ++i)
        opened = opened || gui.errorBoxes[i].text.find("Missing file") != std::string::npos;
    EXPECT_EQ(opened, c.tablesOpened);
}

// The first two replies stop the cycle before the tables are opened. The three JSON replies are
// parsed first and so open them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyTest,
    ::testing::Values(
        ReplyCase{"NothingNew", nullptr, "No new record ...", 1, false},
        ReplyCase{"ScriptWarning", "Warning: mysql_connect failed",
                  "Warning: mysql_connect failed\r\nError: ", 3, false},
        ReplyCase{"BrokenDocument", "{\"totalsalord\":1,\"salord\":[{\"ID\":1,}", "", 3, true},
        ReplyCase{"NoOrders", "{\"totalsalord\":0,\"salord\":[]}",
                  "Failed, No SO Record was update !", 3, true},
        ReplyCase{"RootWithoutOrderList", "{\"totalsalord\":1}",
                  "No SO Record could be read: the reply holds no \"salord\" list !", 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty order list yields "Get SO Records: 0" followed by the failure line, and no balloon
// mentions the failure. A second Start, with nothing scripted and nothing queued, takes the
// "nothing new" path, which does add a balloon.
TEST_F(CycleTest, NoOrdersLineHasNoBalloonAndReportsTheCount) {
    server->replyNextWith("{\"totalsalord\":0,\"salord\":[]}");
    startWith({});
    const std::vector<std::string> all = lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "Get SO Records: 0");
    EXPECT_EQ(all.back(), "Failed, No SO Record was update !");
    for (const auto& balloon : gui.balloons)
        EXPECT_EQ(balloon.text.find("Failed"), std::string::npos);
    const size_t balloonsBefore = gui.balloons.size();
    window->BUTTONSTARTEX();  // "Ok:0" now: a balloon
    ASSERT_EQ(gui.balloons.size(), balloonsBefore + 1);
    EXPECT_EQ(gui.balloons.back().text, "No new record ...");
}

// The error line is the script's warning text, then "\r\nError: ", then the address of the script
// on the demo server.
TEST_F(CycleTest, ScriptWarningLineNamesTheScript) {
    server->replyNextWith("Warning: mysql_connect failed");
    startWith({});
    EXPECT_EQ(errorLines(),
              std::vector<std::string>{"Warning: mysql_connect failed\r\nError: http://" +
                                       server->location() + "/kvphp/getsalord.php"});
}

// A reply that does not parse gives exactly one error line, beginning with the parser's
// "JSONParser:" message. The cycle log holds the same single line.
TEST_F(CycleTest, ParserMessageIsTheErrorLine) {
    server->replyNextWith("{\"salord\":[}");
    startWith({});
    EXPECT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0].rfind("JSONParser:", 0), 0u) << errorLines()[0];
    EXPECT_EQ(cycleLog, errorLines());
}

}  // namespace
}  // namespace zv::testing
