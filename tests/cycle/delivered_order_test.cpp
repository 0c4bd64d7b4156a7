// What the cycle writes for an order, field by field, and what it refuses to touch: orders
// without a usable server id, the package's own orders, an old order whose re-delivery fails.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "importer_fixture.h"
#include "lock_holder.h"
#include "runtime/date.h"

namespace zv::testing {
namespace {

// A field value as one comparable text: numbers in their shortest form, dates as YYYYMMDD,
// texts trimmed on the right.
std::string shown(const rt::Value& v) {
    // Each type gets one text form, so values read back from a table compare as strings against
    // the golden lists; Integer and Float both come out without trailing zeros, so a golden "11"
    // matches either type.
    switch (v.type()) {
        case rt::Type::Integer:
            return std::to_string(v.asInt());
        case rt::Type::Float: {
            char buf[64];
            // std::to_chars without a format writes the shortest text that reads back as the same
            // double: 12.5 gives "12.5", 11.0 gives "11", 137500.06 gives "137500.06".
            auto end = std::to_chars(buf, buf + sizeof buf, v.asDouble()).ptr;
            return std::string(buf, end);
        }
        case rt::Type::Date:
            // An empty date gives the empty text, so golden "" entries such as EXP_TGL match a
            // blank date.
            return v.asDate().empty() ? "" : v.asDate().dtos();
        case rt::Type::Text: {
            std::string t = v.asText();
            // For an all-space text find_last_not_of returns npos, npos + 1 wraps to 0 and the
            // whole text is erased, so blank fields compare equal to "".
            t.erase(t.find_last_not_of(' ') + 1);
            return t;
        }
        case rt::Type::Logic:
            return v.asLogic() ? "T" : "F";
        default:
            // Any other type shows as "nil", which expectGolden counts as blank for fields the
            // golden list leaves out.
            return "nil";
    }
}

using Golden = std::vector<std::pair<std::string, std::string>>;

// Every field of `record` equals its golden value; fields not listed must be blank.
void expectGolden(const Record& record, const Golden& golden, const char* what) {
    // If the golden list named a field twice, this map would keep the first value.
    std::map<std::string, std::string> expected(golden.begin(), golden.end());
    // The loop runs over the record's fields, so a golden name the record does not have is never
    // checked.
    for (const auto& [name, value] : record.fields) {
        auto it = expected.find(name);
        const std::string want = it == expected.end() ? "" : it->second;
        std::string got = shown(value);
        // Only unlisted fields get this leniency: there a 0 or nil passes as blank, but a listed
        // field must show exactly its golden text, so "0" and "" are not interchangeable.
        if (it == expected.end() && (got == "0" || got == "nil")) got = "";
        // The "<time>" marker stands for a clock time written during the run, so only its HH:MM:SS
        // shape is checked.
        if (want == "<time>")
            EXPECT_TRUE(std::regex_match(got, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
                << what << " " << name << ": " << got;
        else
            EXPECT_EQ(got, want) << what << " field " << name;
    }
}

// Maps each file name directly in `folder` to its whole content, read in binary, so two snapshots
// compare byte for byte and an added or removed file changes the key set.
std::map<std::string, std::string> fileBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Adds the steps most tests here repeat: a first cycle with queued orders, a further delivery on
// the open window, and lookups of written headers and lines.
class DeliveredOrderTest : public ImporterFixture {
  protected:
    // Each JSON text is queued in its own queueOrders call before the window opens, so the cycle
    // started by clickStart, with the temporary folder as location, finds all of them.
    void start(tools::DemoOptions options, const std::vector<std::string>& orders) {
        makeDatabase(options);
        for (const std::string& o : orders) server->queueOrders({orderFromJson(o)});
        openWindow();
        clickStart(folder);
    }
    // No new window is built: the orders are queued and BUTTONSTARTEX runs on the window that
    // start left open, which the tests use as a later cycle.
    void deliver(const std::vector<std::string>& orders) {
        for (const std::string& o : orders) server->queueOrders({orderFromJson(o)});
        window->BUTTONSTARTEX();
    }
    // Reads the header table afresh and returns the record with that server id. The reference
    // points into all_, so it holds only until the next header call. When no record matches, the
    // test is marked failed and a shared empty Record with no fields comes back.
    const Record& header(int64_t serverId) {
        all_ = headers();
        for (const Record& r : all_)
            if (r.num("KVSO_ID") == serverId) return r;
        ADD_FAILURE() << "no header with KVSO_ID " << serverId;
        static Record none;
        return none;
    }
    // live true keeps this header's records that are not deleted, live false the deleted ones,
    // which after a re-delivery are the replaced lines; records are moved out of the temporary
    // vector lineRecords returns.
    std::vector<Record> linesOf(int64_t headerId, bool live) {
        std::vector<Record> out;
        for (Record& r : lineRecords())
            if (r.num("SALORD_ID") == headerId && r.deleted != live) out.push_back(std::move(r));
        return out;
    }
    // Holds the records behind the reference header returns; every header call replaces it.
    std::vector<Record> all_;
};

// ---- server ids ----

struct IdCase {
    // Suffix of the generated test name.
    const char* name;
    const char* id;  // JSON text of "ID"; "" leaves the member out
};

class ServerIdTest : public DeliveredOrderTest, public ::testing::WithParamInterface<IdCase> {};

// For every unusable ID the refusal must come before any write: no acknowledgement goes back and
// the ST_DB folder's bytes are unchanged.
TEST_P(ServerIdTest, OrderWithoutUsableIdRefusedAndNothingWritten) {
    // Two orders entered by hand in the package (KVSO_ID 0): the first is what a seek of 0
    // would find and overwrite.
    makeDatabase({.orders = 3, .handEntered = 2, .linesPerOrder = 1});
    // Snapshot of every table and index file before the window opens, compared at the end.
    const auto before = fileBytes(stdb());
    // The reply is set verbatim instead of queued, so the ID member can be a text, a fraction or
    // absent; orderJson drops it when the case's text is "" and otherwise replaces the default 0.
    server->replyNextWith("{\"totalsalord\":1,\"salord\":[" +
                          orderJson(0, 2, {{"ID", GetParam().id}}) + "]}");
    openWindow();
    clickStart(folder);
    // Position 1 is the first order of the reply; the second line is the summary given when no
    // order was written.
    EXPECT_EQ(errorLines(),
              (std::vector<std::string>{"SO at position 1 not imported: it has no server id",
                                        "Failed, No SO Record was update !"}));
    EXPECT_EQ(acknowledgements(), 0u);
    // Whole files are compared, so a changed byte in any table or index fails the test.
    EXPECT_TRUE(fileBytes(stdb()) == before) << "a table or index file was written";
}

// The name lambda turns each case's name into the test suffix, such as Cases/ServerIdTest.Zero;
// TooLarge and Fraction are numbers JSON accepts that still make no usable id.
INSTANTIATE_TEST_SUITE_P(Cases, ServerIdTest,
                         ::testing::Values(IdCase{"Missing", ""}, IdCase{"Zero", "0"},
                                           IdCase{"Negative", "-5"}, IdCase{"Text", "\"abc\""},
                                           IdCase{"TooLarge", "1e20"},
                                           IdCase{"Fraction", "60001.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An ID sent as a JSON text of digits is taken as the number: the acknowledgement carries 60007
// and the header written under it carries the MTST mark.
TEST_F(DeliveredOrderTest, IdAsDigitsTextIsTheServerId) {
    start({.orders = 3, .linesPerOrder = 1}, {orderJson(0, 1, {{"ID", "\"60007\""}})});
    EXPECT_EQ(lastIds(), "60007");
    EXPECT_EQ(header(60007).text("DBF_VLD"), "MTST");
}

// ---- texts ----

TEST_F(DeliveredOrderTest, TextsArriveAsSent) {
    // JSON escapes as a shop's server writes them; \u00e9 is the single byte E9, a raw byte
    // passes unchanged (both within the tables' code page).
    const std::string line =
        R"([{"STOCK_ID":1,"STOCK_NON":"Pipa 1\\2\" \\\\","SATUAN_C":"M\\","CATATAN":"caf\u00e9 \"x\""}])";
    // Trace for PEL_NAMA: the JSON text Toko A\\B decodes to a single backslash, so the field
    // holds Toko A\B; the \/ in PEL_ALAMAT decodes to a plain slash.
    start({.orders = 3, .linesPerOrder = 1},
          {orderJson(60001, 1,
                     {{"PEL_NAMA", R"("Toko A\\B")"},
                      {"PO", R"("PO\\2026\\7")"},
                      {"PEL_ALAMAT", R"("Jl. \"Merdeka\" 5\/7, Caf\u00e9 la")"},
                      {"CATATAN", "\"Kopi \xE9 \\\\\\\\ dua\""},
                      {"CATATAN2", R"("\\u005C stays six")"},
                      {"saloex", line}})});
    // ASSERT, because every later check reads the header this acknowledgement implies.
    ASSERT_EQ(lastIds(), "60001");
    const Record& h = header(60001);
    EXPECT_EQ(h.text("PEL_NAMA"), "Toko A\\B");
    EXPECT_EQ(h.text("PO"), "PO\\2026\\7");
    EXPECT_EQ(h.text("PEL_ALAMAT"), "Jl. \"Merdeka\" 5/7, Caf\xE9 la");
    // The C++ source held eight backslashes, the JSON four, which decode to the two checked here;
    // the raw byte E9 passes through untouched.
    EXPECT_EQ(h.text("CATATAN"), "Kopi \xE9 \\\\ dua");
    EXPECT_EQ(h.text("CATATAN2"), "\\u005C stays six");
    // Lines are found through the written header's own ID, not through its server id.
    const std::vector<Record> lines = linesOf(h.num("ID"), true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text("STOCK_NON"), "Pipa 1\\2\" \\\\");
    EXPECT_EQ(lines[0].text("SATUAN_C"), "M\\");
    EXPECT_EQ(lines[0].text("CATATAN"), "caf\xE9 \"x\"");
}

TEST_F(DeliveredOrderTest, BackslashesDoNotCostFieldWidth) {
    // 60 characters with 20 backslashes fill PEL_NAMA (60) exactly.
    std::string sent, json;
    // Each round adds three characters to the stored text and four to the JSON, so the field gets
    // 60 characters from an 80-character JSON text; the test fails if the width is measured on the
    // JSON text.
    for (int i = 0; i < 20; ++i) sent += "ab\\", json += "ab\\\\";
    start({.orders = 3, .linesPerOrder = 1},
          {orderJson(60001, 1, {{"PEL_NAMA", "\"" + json + "\""}})});
    EXPECT_EQ(header(60001).text("PEL_NAMA"), sent);
}

// ---- every field ----

const char* const kRealisticOrder = R"({"ID":60010,"TANGGAL":"2026-04-02","DIVISI_ID":2,
  "JENPEN_ID":3,"PELANG":4711,"PELEXT_ID":815,"SALES":6,"PO":"PO/2026/0042",
  "PEL_NAMA":"Toko Sumber Rejeki","PEL_ALAMAT":"Jl. Pemuda 12, Semarang",
  "CATATAN":"Kirim pagi","CATATAN2":"Hubungi Bu Sri","PUKUL":"14:45","TGL_KIRIM":"2026-04-05",
  "MAUANG":2,"PPN_TIPE":1,"TOT_HARGA":1250000.5,"TOT_HAREX1":1100000.25,"TOT_HAREX2":150000.75,
  "TOT_DISC":25000,"DISC_NILAI":0,"DISC_PERST":2.5,"PPN_PERS":11,"PPN_NILAI":137500.06,
  "totalsaloex":2,"saloex":[
  {"STOCK_ID":901,"STOCK_NON":"Kardus A","SATUAN_C":"DUS","SATUAN":2,"JUMLAH":12.5,
   "BON_SATUAN":3,"BON_JUMLAH":6.25,"HARGA":45000.75,"HARGA_EX1":40000.5,"HARGA_EX2":5000.25,
   "DISC_NILAI":1500,"DISC_PERS":1.5,"DISC_PERS2":2.25,"DISC_PERS3":0.75,"MAST_DISC":3.5,
   "MAST_PPN":11,"CATATAN":"bawah"},
  {"STOCK_ID":902,"STOCK_NON":"","SATUAN_C":"PCS","SATUAN":1,"JUMLAH":3,"BON_SATUAN":1,
   "BON_JUMLAH":3,"HARGA":1200,"HARGA_EX1":0,"HARGA_EX2":0,"DISC_NILAI":0,"DISC_PERS":0,
   "DISC_PERS2":0,"DISC_PERS3":0,"MAST_DISC":0,"MAST_PPN":0,"CATATAN":""}]})";

// The header a delivery of kRealisticOrder must leave. ID and NO 4 follow the three demo orders,
// and PUKUL 14:45 is stored as 885 (14 × 60 + 45). Dates are kept as YYYYMMDD, with TGL_INPUT as
// the day of the run.
Golden goldenHeader(const std::string& today, bool redelivered) {
    Golden g = {
        {"ID", "4"},
        {"NO", "4"},
        {"IMP_OWNID", "3"},
        {"DBF_VLD", "MTST"},
        {"INPUT_OLEH", "-1"},
        {"TGL_INPUT", today},
        {"JAM_INPUT", "<time>"},
        {"WEB", "1"},
        {"DIVISI_ID", "2"},
        {"JENPEN_ID", "3"},
        {"ECRLST_ID", "0"},
        {"PO", "PO/2026/0042"},
        {"TANGGAL", "20260402"},
        {"PUKUL", "885"},
        {"TGL_KIRIM", "20260405"},
        {"PELANG", "4711"},
        {"PELEXT_ID", "815"},
        {"PEL_NAMA", "Toko Sumber Rejeki"},
        {"PEL_ALAMAT", "Jl. Pemuda 12, Semarang"},
        {"SALES", "6"},
        {"MAUANG", "2"},
        {"TOT_HARGA", "1250000.5"},
        {"TOT_HAREX1", "1100000.25"},
        {"TOT_HAREX2", "150000.75"},
        {"TOT_DISC", "25000"},
        {"DISC_NILAI", "0"},
        {"DISC_PERST", "2.5"},
        {"PPN_TIPE", "1"},
        {"PPN_PERS", "11"},
        {"PPN_NILAI", "137500.06"},
        {"CATATAN", "Kirim pagi"},
        {"CATATAN2", "Hubungi Bu Sri"},
        {"EXP_OLEH", "0"},
        {"EXP_TGL", ""},
        {"EXP_JAM", ""},
        {"KVSO_ID", "60010"},
        {"TGL_HAPUS", ""},
    };
    // Without this branch the lock fields stay unlisted, so a new order must leave them blank or
    // 0.
    if (redelivered) {
        // Locked for the rewrite: the lock marks are the importer's.
        g.push_back({"KUNCI_OLEH", "-1"});
        g.push_back({"TGL_KUNCI", today});
        g.push_back({"JAM_KUNCI", "<time>"});
    }
    return g;
}

// One golden list per line, in record order; SALORD_ID 4 ties both lines to the header, and the
// all-zero second line lists its zeros so they must show as "0", not nil.
const Golden kGoldenLines[] = {
    {{"DBF_VLD", "MTST"},      {"SALORD_ID", "4"},       {"PELANG", "4711"},
     {"TANGGAL", "20260402"},  {"STOCK_ID", "901"},      {"STOCK_NON", "Kardus A"},
     {"SATUAN_C", "DUS"},      {"SATUAN", "2"},          {"JUMLAH", "12.5"},
     {"BON_SATUAN", "3"},      {"BON_JUMLAH", "6.25"},   {"HARGA", "45000.75"},
     {"HARGA_EX1", "40000.5"}, {"HARGA_EX2", "5000.25"}, {"DISC_NILAI", "1500"},
     {"DISC_PERS", "1.5"},     {"DISC_PERS2", "2.25"},   {"DISC_PERS3", "0.75"},
     {"MAST_DISC", "3.5"},     {"MAST_PPN", "11"},       {"CATATAN", "bawah"}},
    {{"DBF_VLD", "MTST"}, {"SALORD_ID", "4"},  {"PELANG", "4711"},  {"TANGGAL", "20260402"},
     {"STOCK_ID", "902"}, {"STOCK_NON", ""},   {"SATUAN_C", "PCS"}, {"SATUAN", "1"},
     {"JUMLAH", "3"},     {"BON_SATUAN", "1"}, {"BON_JUMLAH", "3"}, {"HARGA", "1200"},
     {"HARGA_EX1", "0"},  {"HARGA_EX2", "0"},  {"DISC_NILAI", "0"}, {"DISC_PERS", "0"},
     {"DISC_PERS2", "0"}, {"DISC_PERS3", "0"}, {"MAST_DISC", "0"},  {"MAST_PPN", "0"},
     {"CATATAN", ""}},
};

// The same order is checked twice: first after the first delivery, then after delivering it again
// on the open window, when the header must be rewritten in place with lock marks and the lines
// replaced.
TEST_F(DeliveredOrderTest, EveryFieldOfHeaderAndLinesNewAndRedelivered) {
    // Taken once before the run and compared with TGL_INPUT and, on re-delivery, TGL_KUNCI.
    const std::string today = rt::Date::today().dtos();
    start({.orders = 3, .linesPerOrder = 1}, {kRealisticOrder});
    ASSERT_EQ(lastIds(), "60010");
    for (bool redelivered : {false, true}) {
        SCOPED_TRACE(redelivered ? "re-delivered" : "new");
        if (redelivered) deliver({kRealisticOrder});
        expectGolden(header(60010), goldenHeader(today, redelivered), "header");
        // 4 is the header's ID from the golden list; only live lines are counted here.
        const std::vector<Record> lines = linesOf(4, true);
        ASSERT_EQ(lines.size(), 2u);
        expectGolden(lines[0], kGoldenLines[0], "line 1");
        expectGolden(lines[1], kGoldenLines[1], "line 2");
        // After re-delivery the first two lines remain as deleted records and are not reused, so
        // header 4 has two deleted and two live lines.
        EXPECT_EQ(linesOf(4, false).size(), redelivered ? 2u : 0u);
    }
    // Still four headers: the re-delivery did not append one.
    EXPECT_EQ(headers().size(), 4u);
}

// ---- numbering ----

TEST_F(DeliveredOrderTest, CounterBehindTheTableSkipsNumbersAndIdsTaken) {
    // 42 orders without lines. Both counters are then set back to 40 while orders 41 and 42
    // already exist, so the import must step past them to 43.
    makeDatabase({.orders = 42, .linesPerOrder = 0});
    {
        // The package's users took 41 and 42 without the counters showing it.
        engine::Workspace ws;
        // The last record of S_KONTNO holds the counter that is read back at the end with back().
        engine::WorkArea& kontno = ws.use(stdb() + "S_KONTNO.KVX", "", false, false);
        kontno.goBottom();
        kontno.fieldPut(kontno.fieldPos("LAST_00"), rt::Value::integer(40));
        kontno.commit();
        engine::WorkArea& tablid = ws.use(stdb() + "S_TABLID.KVX", "", false, false);
        // Record 28 of S_TABLID is read back at the end as index 27, since readTable's vector
        // starts at 0.
        tablid.goTo(28);
        tablid.fieldPut(tablid.fieldPos("LAST_ID"), rt::Value::integer(40));
        tablid.commit();
    }
    // Queued only after the block, once the workspace that committed the edits is gone.
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    openWindow();
    clickStart(folder);
    ASSERT_EQ(lastIds(), "60001");
    // 43 is both the order number and the record ID, so 41 and 42 were skipped for both counters.
    EXPECT_EQ(header(60001).num("NO"), 43);
    EXPECT_EQ(header(60001).num("ID"), 43);
    EXPECT_EQ(readTable(stdb() + "S_KONTNO.KVX").back().num("LAST_00"), 43);
    EXPECT_EQ(readTable(stdb() + "S_TABLID.KVX").at(27).num("LAST_ID"), 43);
}

// With noDivisi set, numbers are kept per division: two orders go to division 2 and one to
// division 0.
TEST_F(DeliveredOrderTest, PerDivisionNumbersInTheOrdersDivision) {
    start({.noDivisi = true, .orders = 3, .linesPerOrder = 1},
          {orderJson(60001, 1, {{"DIVISI_ID", "2"}}), orderJson(60002, 1, {{"DIVISI_ID", "2"}}),
           orderJson(60003, 1, {{"DIVISI_ID", "0"}})});
    ASSERT_EQ(lastIds(), "60001, 60002, 60003");
    // Division 2 had no counter: it starts at 1 there; division 0 carries on after 3.
    EXPECT_EQ(header(60001).num("NO"), 1);
    EXPECT_EQ(header(60002).num("NO"), 2);
    EXPECT_EQ(header(60003).num("NO"), 4);
    std::map<int64_t, int64_t> counters;  // division -> LAST_00 of kind 5, 2026
    // Only counters of kind 5 and year 2026 are collected, keyed by division.
    for (const Record& r : readTable(stdb() + "S_KONTNO.KVX"))
        if (r.num("UNTUK") == 5 && r.num("TAHUN") == 2026)
            counters[r.num("DIVISI_ID")] = r.num("LAST_00");
    // Map equality also fails if any other division holds such a counter.
    EXPECT_EQ(counters, (std::map<int64_t, int64_t>{{0, 4}, {2, 2}}));
}

// ---- re-delivery that fails part way ----

struct ThirdLineCase {
    // Suffix of the generated test name.
    const char* name;
    uint32_t serverId;  // 50001 is in the database (header 1, two lines)
};

class ThirdLineTest : public DeliveredOrderTest,
                      public ::testing::WithParamInterface<ThirdLineCase> {};

TEST_P(ThirdLineTest, LeavesThePackageWhatItHadAndTakesTheOrderLater) {
    // Three orders of two lines give six line records before the cycle, so the four new lines
    // would become records 7 to 10.
    makeDatabase({.orders = 3, .linesPerOrder = 2});
    const std::vector<Record> headersBefore = headers();
    const std::vector<Record> linesBefore = lineRecords();
    const uint32_t serverId = GetParam().serverId;
    // Four lines and a changed PO, so a completed write can be told apart from the old header.
    server->queueOrders({orderFromJson(orderJson(serverId, 4, {{"PO", "\"NEW\""}}))});
    {
        // Another user holds the record the third new line would become.
        testsupport::LockHolder holder(
            stdb() + "S_SALOEX.KVX",
            testsupport::LockHolder::appending(static_cast<uint32_t>(linesBefore.size()) + 3));
        // The holder's reply says why the lock was not taken.
        ASSERT_TRUE(holder.held()) << holder.reply();
        // Window and Start stay inside the block, so the cycle runs while the record is held;
        // leaving the block ends the holder before the second cycle.
        openWindow();
        clickStart(folder);
    }
    EXPECT_EQ(errorLines(),
              (std::vector<std::string>{"SO ID " + std::to_string(serverId) +
                                            " not imported: no new line record could be appended",
                                        "Failed, No SO Record was update !"}));
    // Nothing is acknowledged, so the second cycle below takes the order without it being queued
    // again.
    EXPECT_EQ(acknowledgements(), 0u);

    // The package's records hold what they held (lock marks aside).
    auto same = [](const Record& a, const Record& b) {
        for (const auto& [name, value] : a.fields) {
            if (name == "KUNCI_OLEH" || name == "TGL_KUNCI" || name == "JAM_KUNCI") continue;
            EXPECT_EQ(shown(value), shown(b[name])) << "record " << a.recno << " " << name;
        }
        EXPECT_EQ(a.deleted, b.deleted) << "record " << a.recno;
    };
    const std::vector<Record> headersAfter = headers();
    const std::vector<Record> linesAfter = lineRecords();
    // Records are paired by position, since readTable gives record order, so every record that
    // existed before must hold its old values.
    for (size_t i = 0; i < headersBefore.size(); ++i) same(headersAfter[i], headersBefore[i]);
    for (size_t i = 0; i < linesBefore.size(); ++i) same(linesAfter[i], linesBefore[i]);
    // Whatever this attempt added is out: deleted, unmarked, no server id.
    for (size_t i = headersBefore.size(); i < headersAfter.size(); ++i) {
        EXPECT_TRUE(headersAfter[i].deleted);
        EXPECT_EQ(headersAfter[i].text("DBF_VLD"), "");
        EXPECT_EQ(headersAfter[i].num("KVSO_ID"), 0);
    }
    // Exactly two records: the first two lines were appended before the third could not be, and
    // both are left deleted and unmarked.
    ASSERT_EQ(linesAfter.size(), linesBefore.size() + 2);
    for (size_t i = linesBefore.size(); i < linesAfter.size(); ++i) {
        EXPECT_TRUE(linesAfter[i].deleted);
        EXPECT_EQ(linesAfter[i].text("DBF_VLD"), "");
    }

    // A second cycle with no lock held, in which the order goes through complete.
    window->BUTTONSTARTEX();
    EXPECT_EQ(lastIds(), std::to_string(serverId));
    const Record& h = header(serverId);
    EXPECT_EQ(h.text("PO"), "NEW");
    EXPECT_EQ(h.text("DBF_VLD"), "MTST");
    // All four lines are live under the header that was written, found by its ID.
    EXPECT_EQ(linesOf(h.num("ID"), true).size(), 4u);
}

// Redelivered uses a server id already in the database, New one that is not.
INSTANTIATE_TEST_SUITE_P(Cases, ThirdLineTest,
                         ::testing::Values(ThirdLineCase{"Redelivered", 50001},
                                           ThirdLineCase{"New", 60001}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- deleted in the package ----

TEST_F(DeliveredOrderTest, RedeliveredOrderDeletedInThePackageRefusedAtOnce) {
    // Header record 2 is deleted and dated 2026-12-12 before the cycle; the order delivered as
    // 50002 is the one refused because of it.
    makeDatabase({.orders = 3, .linesPerOrder = 1});
    {
        engine::Workspace ws;
        engine::WorkArea& a = ws.use(stdb() + "S_SALORD.KVX", "", false, false);
        a.goTo(2);
        a.deleteRecord();
        a.fieldPut(a.fieldPos("TGL_HAPUS"), rt::Value::date(rt::Date::fromYmd(2026, 12, 12)));
        a.commit();
    }
    import::setLockRetryWait(500);  // a lock retry would take about 25 s
    // 60001 follows the refused order in the same delivery.
    server->queueOrders({orderFromJson(orderJson(50002, 1)), orderFromJson(orderJson(60001, 1))});
    const auto started = std::chrono::steady_clock::now();
    openWindow();
    clickStart(folder);
    // Five seconds is far below the retry time, so the refusal came without waiting on a lock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(errorLines(),
              std::vector<std::string>{"SO ID 50002 not imported: it was deleted in the package on "
                                       "12/12/2026"});
    // The refusal does not stop the cycle: the next order is written and acknowledged on its own.
    EXPECT_EQ(lastIds(), "60001");
    // The deleted header keeps its one line live, so nothing was rewritten under it.
    EXPECT_EQ(linesOf(2, true).size(), 1u);
}

}  // namespace
}  // namespace zv::testing
