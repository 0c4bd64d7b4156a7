// Document numbers and record ids on a real demo database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "child_entry.h"
#include "import_harness.h"
#include "lock_holder.h"

namespace zv::import::test {
namespace {

using rt::Date;
using rt::Value;
using testsupport::LockHolder;

// The date most cases number under; the keys below show it as year 2024, month 03 and day 15.
const Date kMarch15 = Date::fromYmd(2024, 3, 15);

// Reads the whole file as raw bytes, so that a comparison before and after a call proves that
// nothing was written, lock marks included.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- key texts ----

class NumberKeys : public ImportTest {};

// With width 7, period 3 gives the padded number followed by the year: 123 becomes "0000123" +
// "2024". Period 2 adds the month ("03") and period 1 adds the month and day ("0315"). Per
// division appends the division padded to three digits (12 becomes "012"). Periods 0 and 4 add no
// date. An empty date fills the date part with zeros, and a number wider than 7 digits is kept
// whole.
TEST_F(NumberKeys, DocumentKeysPerPeriodAndDivision) {
    struct Case {
        uint16_t period;
        bool perDivision;
        int64_t number, division;
        Date date;
        std::string key;
    } cases[] = {
        {3, false, 123, 0, kMarch15, "00001232024"},
        {2, false, 123, 0, kMarch15, "0000123202403"},
        {1, false, 123, 0, kMarch15, "000012320240315"},
        {3, true, 123, 0, kMarch15, "00001232024000"},
        {1, true, 123, 0, kMarch15, "000012320240315000"},
        {2, true, 5, 12, kMarch15, "0000005202403012"},
        {0, false, 123, 0, kMarch15, "0000123"},
        {4, true, 123, 0, kMarch15, "0000123000"},
        {2, false, 9, 0, Date(), "0000009000000"},
        {3, false, 12345678, 0, kMarch15, "123456782024"},  // wider than NO: never cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        context_.WNOSECARA = c.period;
        context_.LNOPERDIVISI = c.perDivision;
        EXPECT_EQ(KontNo_DocKey(c.number, c.date, c.division, 7), c.key);
    }
}

// With the division width set to 5, division 7 is appended as "00007" after the day's date part;
// without per-division numbering, the suffix is the date part alone.
TEST_F(NumberKeys, SuffixAndDivisionWidth) {
    context_.WNOSECARA = 1;
    context_.LNOPERDIVISI = true;
    setDivisionIdWidth(5);
    EXPECT_EQ(KontNo_Suffix(2024, 3, 15, 7), "2024031500007");
    context_.LNOPERDIVISI = false;
    EXPECT_EQ(KontNo_Suffix(2024, 3, 15, 7), "20240315");
}

// Record 28 is the only one with a name; its neighbours on either side come back as "UNKNOWN".
TEST(TableIdText, OnlyTable28HasAName) {
    EXPECT_EQ(TableID_Text(28), "S_SALORD");
    EXPECT_EQ(TableID_Text(27), "UNKNOWN");
    EXPECT_EQ(TableID_Text(29), "UNKNOWN");
}

// ---- document numbers ----

class DocumentNumbers : public ImportTest {
  protected:
    // Adds a header with number `no` dated `date` behind the importer's back.
    void addHeader(int64_t no, Date date) {
        // A workspace of its own, so the header reaches the file without the importer's work areas
        // or the counter ever seeing it.
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_SALORD.KVX"), "", true, false);
        ASSERT_TRUE(area.append(false));
        area.fieldPut(area.fieldPos("NO"), Value::integer(no));
        area.fieldPut(area.fieldPos("TANGGAL"), Value::date(date));
        // The DBF_VLD mark makes the record count as a real header rather than a blank append.
        area.fieldPut(area.fieldPos("DBF_VLD"), Value::text("MTST"));
    }
    // Scans S_KONTNO record by record for kind 5 and the given year and returns the first match's
    // field. It returns a blank Value when there is none, which the blank checks further down rely
    // on.
    Value counterField(const std::string& field, int year) {
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_KONTNO.KVX"), "", true, true);
        for (area.goTop(); !area.eof(); area.skip())
            if (area.fieldGet(area.fieldPos("UNTUK")) == Value::integer(5) &&
                area.fieldGet(area.fieldPos("TAHUN")) == Value::integer(year))
                return area.fieldGet(area.fieldPos(field));
        return {};
    }
    // The numbering of one new order as the import cycle does it; the number given.
    int64_t numberNewOrder(Date date) {
        // The first free number is taken while S_SALORD is selected and before the append, so the
        // new, still empty header cannot be counted as taking a number.
        workspace().select("S_SALORD");
        NumberingResult n = firstFreeDocumentNumber(5, date, VOFieldLen("NO"));
        EXPECT_TRUE(n.ok()) << n.failure;
        EXPECT_TRUE(VOAppend(false));
        NumberingResult put = KontNo_Put(5, 0, date, n.value);
        EXPECT_TRUE(put.ok()) << put.failure;
        // S_SALORD is selected again after the put, so that NO and TANGGAL land in the appended
        // header whatever area the put left selected.
        workspace().select("S_SALORD");
        VOFieldPut("NO", Value::integer(n.value));
        VOFieldPut("TANGGAL", Value::date(date));
        return n.value;
    }
};

// Each case names the counter field for its period: the year (LAST_00), March (LAST_03) or 15
// March (LAST_0315). Forty-one demo orders leave the counter at 41. Headers 42 and 43 are then
// added behind its back, so the first number given must skip them and be 44.
TEST_F(DocumentNumbers, CounterSkipsNumbersAlreadyTakenInEveryPeriod) {
    struct Case {
        int period;
        std::string field;
    } cases[] = {{3, "LAST_00"}, {2, "LAST_03"}, {1, "LAST_0315"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        context_.WNOSECARA = static_cast<uint16_t>(c.period);
        makeDatabase({.noSecara = c.period,
                      .orders = 41,
                      .linesPerOrder = 0,
                      .orderDate = kMarch15,
                      .dailyCounters = c.period == 1});
        addHeader(42, kMarch15);
        addHeader(43, kMarch15);
        // The added headers must not have moved the counter; otherwise the skip would not be
        // tested.
        ASSERT_EQ(counterField(c.field, 2024), Value::integer(41));
        openCycleTables();
        EXPECT_EQ(numberNewOrder(kMarch15), 44);
        // Putting the number raises the stored counter to the number given, 44, before the next
        // order asks for 45.
        EXPECT_EQ(counterField(c.field, 2024), Value::integer(44));
        EXPECT_EQ(numberNewOrder(kMarch15), 45);
        workspace().closeAll();
        EXPECT_EQ(counterField(c.field, 2024), Value::integer(45));
        EXPECT_EQ(indexProblems(db_), std::vector<std::string>{});
    }
}

// With an empty date, the read and the put both succeed and return 0 without touching S_KONTNO.
// Number 1 is then given even though three headers dated 15 March exist, so dated numbers do not
// block an undated one.
TEST_F(DocumentNumbers, EmptyDateReadsNoCounterAndStoresNothing) {
    makeDatabase({.orders = 3, .linesPerOrder = 0, .orderDate = kMarch15});
    const std::string before = fileBytes(table("S_KONTNO.KVX"));
    openCycleTables();
    NumberingResult got = KONTNO_GET(5, 0, Date(), true);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.value, 0);
    NumberingResult put = KontNo_Put(5, 0, Date(), 9);
    EXPECT_TRUE(put.ok());
    EXPECT_EQ(put.value, 0);
    EXPECT_EQ(numberNewOrder(Date()), 1);
    EXPECT_TRUE(workspace().find("S_KONTNO")->lockList().empty());
    workspace().closeAll();
    EXPECT_EQ(fileBytes(table("S_KONTNO.KVX")), before);
}

// Periods 0 and 4 read no counter (0) and store none. The number comes from the headers alone, and
// no year or month counter is filled in.
TEST_F(DocumentNumbers, PeriodOutsideOneToThreeCountsFromOneWithoutCounter) {
    for (uint16_t period : {0, 4}) {
        SCOPED_TRACE(period);
        context_.WNOSECARA = period;
        makeDatabase({.noSecara = period, .orders = 3, .linesPerOrder = 0, .orderDate = kMarch15});
        openCycleTables();
        NumberingResult got = KONTNO_GET(5, 0, kMarch15, true);
        EXPECT_TRUE(got.ok());
        EXPECT_EQ(got.value, 0);
        EXPECT_EQ(numberNewOrder(kMarch15), 4) << "headers 1..3 hold the key without period";
        workspace().closeAll();
        EXPECT_TRUE(counterField("LAST_00", 2024).isBlank());
        EXPECT_TRUE(counterField("LAST_03", 2024).isBlank());
    }
}

// args: S_KONTNO's path. Two creators of the 2031 counter record: the quicker (higher) one
// writes its key first, then gives way to the lower one when the test says.
ZV_CHILD_ENTRY(counterCreators) {
    // The child appends two records. It keys the higher one first and reports 'h'. After the
    // test's 'g', it keys the lower one, deletes the higher one and commits. It releases its locks
    // and only then sends 'd'. It then waits for one last message, so it stays alive until the
    // test has checked the result.
    Channel channel;
    engine::Workspace own;
    engine::WorkArea& kontno = own.use(args[0], "", true, false);
    auto putKey = [&] {
        kontno.fieldPut(kontno.fieldPos("UNTUK"), Value::integer(5));
        kontno.fieldPut(kontno.fieldPos("DIVISI_ID"), Value::integer(0));
        kontno.fieldPut(kontno.fieldPos("TAHUN"), Value::integer(2031));
        kontno.commit();
    };
    if (!kontno.append(false)) return 1;  // a creator that has not written its key yet
    // The first append is the lower record, a creator that is still unkeyed when the test starts
    // looking.
    const uint32_t lower = kontno.recno();
    if (!kontno.append(false)) return 1;  // a quicker one
    const uint32_t higher = kontno.recno();
    putKey();
    channel.send('h');
    if (channel.receive() != 'g') return 2;
    kontno.goTo(lower);
    putKey();
    kontno.goTo(higher);  // the quicker one gives way
    kontno.deleteRecord();
    kontno.commit();
    kontno.unlockAll();
    channel.send('d');
    channel.receive();
    return 0;
}

// Another user's new counter record found and waited for, then given up by its creator in
// favour of a lower one: the lower one is taken, never the deleted record.
TEST_F(DocumentNumbers, CounterRecordGivenUpWhileWaitedForIsLeftForTheLowerOne) {
    const Date date = Date::fromYmd(2031, 3, 15);
    const std::string path = table("S_KONTNO.KVX");
    ChildProcess creators("counterCreators", {path});
    ASSERT_EQ(creators.channel().receive(), 'h');
    openCycleTables();
    // The child appended two records at the end, so the lower one is the next to last.
    const uint32_t lower = workspace().find("S_KONTNO")->recCount() - 1;
    // The callback runs while KONTNO_GET waits. On pump 1 it releases the child and blocks until
    // 'd', so that by the next look the higher record is deleted and the lower one carries the
    // key.
    window_.onPump = [&](int pump) {
        if (pump != 1) return;
        creators.channel().send('g');
        EXPECT_EQ(creators.channel().receive(), 'd');
    };
    NumberingResult got = KONTNO_GET(5, 0, date, true);
    window_.onPump = nullptr;
    ASSERT_TRUE(got.ok()) << got.failure;
    engine::WorkArea& kontno = *workspace().find("S_KONTNO");
    // The call must end on the lower record, not on the deleted higher one, and must hold that
    // record's lock alone.
    EXPECT_EQ(kontno.recno(), lower);
    EXPECT_FALSE(kontno.deleted());
    EXPECT_EQ(kontno.lockList(), std::vector<uint32_t>{lower});
    // 'x' answers the child's final wait, so it can exit with 0.
    creators.channel().send('x');
    EXPECT_EQ(creators.wait(), 0);
}

// Without per-division numbering, division 2 is stored as 0; with it, 2 is kept. Only the case
// that asks for a lock leaves the new record locked.
TEST_F(DocumentNumbers, MissingCounterRecordIsCreatedForKindDivisionAndYear) {
    struct Case {
        bool perDivision;
        int64_t division, storedDivision;
        bool lock;
    } cases[] = {{false, 2, 0, false}, {true, 2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perDivision);
        context_.LNOPERDIVISI = c.perDivision;
        makeDatabase({.orderDate = kMarch15});
        openCycleTables();
        workspace().select("S_KONTNO");
        const uint32_t before = workspace().current()->recCount();
        // A year with no counter record yet: the call appends one at the end, stands on it and
        // reports 0 with LAST_00 blank.
        NumberingResult got = KONTNO_GET(5, c.division, Date::fromYmd(2031, 7, 1), c.lock);
        ASSERT_TRUE(got.ok()) << got.failure;
        EXPECT_EQ(got.value, 0);
        engine::WorkArea& kontno = *workspace().find("S_KONTNO");
        EXPECT_EQ(kontno.recCount(), before + 1);
        EXPECT_EQ(kontno.recno(), before + 1);
        EXPECT_EQ(kontno.isLocked(before + 1), c.lock);
        workspace().closeAll();
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_KONTNO.KVX"), "", true, true);
        area.goTo(before + 1);
        EXPECT_EQ(area.fieldGet(area.fieldPos("UNTUK")), Value::integer(5));
        EXPECT_EQ(area.fieldGet(area.fieldPos("DIVISI_ID")), Value::integer(c.storedDivision));
        EXPECT_EQ(area.fieldGet(area.fieldPos("TAHUN")), Value::integer(2031));
        EXPECT_TRUE(area.fieldGet(area.fieldPos("LAST_00")).isBlank());
    }
}

// ---- record ids ----

class RecordIds : public ImportTest {
  protected:
    // Gives a blank Value for a record beyond the table's end, so counter records that may not
    // exist can be checked.
    Value tablid(uint32_t recno, const char* field) {
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_TABLID.KVX"), "", true, true);
        if (recno > area.recCount()) return {};
        area.goTo(recno);
        return area.fieldGet(area.fieldPos(field));
    }
    void setLastId(int64_t value) {
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_TABLID.KVX"), "", true, false);
        area.goTo(28);
        // Record 28 is locked before LAST_ID is written.
        ASSERT_TRUE(area.rlock(28));
        area.fieldPut(area.fieldPos("LAST_ID"), Value::integer(value));
    }
    // Appends a header in S_SALORD and gives it its id.
    NumberingResult assignToNewHeader() {
        workspace().select("S_SALORD");
        EXPECT_TRUE(VOAppend(false));
        // Forced assignment into ID, taken from counter 28 in S_TABLID.
        return TableID_Assign(true, "ID", 28, "S_TABLID");
    }
};

// With only 20 counter records, the assignment adds records 21 to 28. Records 21 to 27 get
// "UNKNOWN" padded to 20 characters with a blank LAST_ID, and record 28 gets S_SALORD and the
// first id, 1.
TEST_F(RecordIds, MissingCounterRecordsAreAddedUpToTheTable) {
    makeDatabase({.tablidRecords = 20});
    openCycleTables();
    NumberingResult id = assignToNewHeader();
    ASSERT_TRUE(id.ok()) << id.failure;
    EXPECT_EQ(id.value, 1);
    EXPECT_EQ(VOFieldGet("ID"), Value::integer(1));
    EXPECT_EQ(workspace().find("S_TABLID")->recCount(), 28u);
    EXPECT_TRUE(workspace().find("S_TABLID")->lockList().empty());
    workspace().closeAll();
    for (uint32_t r = 21; r <= 27; ++r) {
        EXPECT_EQ(tablid(r, "TEXT_ID"), Value::text("UNKNOWN" + std::string(13, ' '))) << r;
        EXPECT_TRUE(tablid(r, "LAST_ID").isBlank()) << r;
    }
    EXPECT_EQ(tablid(28, "TEXT_ID"), Value::text("S_SALORD" + std::string(12, ' ')));
    EXPECT_EQ(tablid(28, "LAST_ID"), Value::integer(1));
    EXPECT_EQ(indexProblems(db_), std::vector<std::string>{});
}

// LAST_ID holds ten digits; the next id, 10000000000, has eleven and does not fit. The call fails
// with 0, names that id, leaves the header's ID blank, releases every lock and keeps the counter
// unchanged.
TEST_F(RecordIds, IdWiderThanTheFieldGivesZeroAndKeepsTheCounter) {
    makeDatabase({.orders = 2, .linesPerOrder = 0});
    setLastId(9999999999);
    openCycleTables();
    NumberingResult id = assignToNewHeader();
    EXPECT_FALSE(id.ok());
    EXPECT_EQ(id.value, 0);
    EXPECT_NE(id.failure.find("10000000000"), std::string::npos) << id.failure;
    EXPECT_TRUE(VOFieldGet("ID").isBlank());
    EXPECT_TRUE(workspace().find("S_TABLID")->lockList().empty());
    workspace().closeAll();
    EXPECT_EQ(tablid(28, "LAST_ID"), Value::integer(9999999999));
}

// Orders 1 to 3 carry ids 1 to 3. Records 4 and 5 take ids 4 and 5 without the counter knowing, so
// the next id must skip them. The new header becomes record 6 and gets id 6.
TEST_F(RecordIds, IdsAlreadyPresentAreSkipped) {
    makeDatabase({.orders = 3, .linesPerOrder = 0});
    {
        engine::Workspace own;
        engine::WorkArea& area = own.use(table("S_SALORD.KVX"), "", true, false);
        for (int64_t taken : {4, 5}) {
            ASSERT_TRUE(area.append(false));
            area.fieldPut(area.fieldPos("ID"), Value::integer(taken));
        }
    }
    openCycleTables();
    workspace().select("S_SALORD");
    // An order other than the one the assignment uses, to check that the caller's order comes back
    // afterwards.
    ASSERT_TRUE(VOSetOrder("KVSO_ID"));
    NumberingResult id = assignToNewHeader();
    ASSERT_TRUE(id.ok()) << id.failure;
    EXPECT_EQ(id.value, 6);
    EXPECT_EQ(VOFieldGet("ID"), Value::integer(6));
    EXPECT_EQ(workspace().current()->orderName(), "KVSO_ID") << "the caller's order is restored";
    EXPECT_EQ(workspace().current()->recno(), 6u);
    workspace().closeAll();
    EXPECT_EQ(tablid(28, "LAST_ID"), Value::integer(6));
}

TEST_F(RecordIds, ExistingIdIsKeptUnlessForced) {
    makeDatabase({.orders = 3, .linesPerOrder = 0});
    openCycleTables();
    workspace().select("S_SALORD");
    workspace().current()->goTo(2);
    // Not forced: record 2 keeps the id it has (2), and no counter table is given.
    NumberingResult kept = TableID_Assign(false, "ID", 28, "");
    EXPECT_TRUE(kept.ok());
    EXPECT_EQ(kept.value, 2);
    ASSERT_TRUE(VOCHECKRLOCK(true));
    NumberingResult forced = TableID_Assign(true, "ID", 28, "");
    // Forced: the next id after the three orders is 4.
    EXPECT_EQ(forced.value, 4) << "a new id is taken";
    EXPECT_EQ(VOFieldGet("ID"), Value::integer(2)) << "but a field holding one is not overwritten";
}

// ---- counters held by another user ----

// A counter that another user holds past the patience is neither read nor written, and the
// caller gets a line naming it; the wait lasts the patience (retries x the 1 ms test wait).
TEST_F(RecordIds, CounterHeldByAnotherUserIsNeitherReadNorWritten) {
    // recno 0 stands for the table's last record. patienceMs is the least time the call must wait.
    // take makes the call, and named lists the texts the failure line must contain.
    struct Case {
        const char* file;
        uint32_t recno;  // 0: the last record (the demo's counter of kind 5 for the order year)
        int patienceMs;
        std::function<NumberingResult()> take;
        std::vector<std::string> named;
        const char* counterField;
    } cases[] = {
        {"S_KONTNO.KVX",
         0,
         50,
         [] { return KONTNO_GET(5, 0, kMarch15, true); },
         {"S_KONTNO", "kind 5", "2024"},
         "LAST_00"},
        {"S_TABLID.KVX",
         28,
         100,
         [this] { return assignToNewHeader(); },
         {"S_TABLID", "28"},
         "LAST_ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        makeDatabase({.orders = 3, .linesPerOrder = 0, .orderDate = kMarch15});
        uint32_t recno = c.recno;
        // The last record number is read in a workspace closed before the holder takes its lock.
        if (recno == 0) {
            engine::Workspace own;
            recno = own.use(table(c.file), "", true, true).recCount();
        }
        const std::string before = fileBytes(table(c.file));
        LockHolder holder(table(c.file), LockHolder::record(recno));
        ASSERT_TRUE(holder.held()) << holder.reply();
        openCycleTables();

        const auto started = std::chrono::steady_clock::now();
        NumberingResult got = c.take();
        // The wait must last the patience, allowing 1 ms less.
        EXPECT_GE(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(c.patienceMs - 1));
        EXPECT_FALSE(got.ok());
        EXPECT_EQ(got.value, 0);
        for (const std::string& part : c.named)
            EXPECT_NE(got.failure.find(part), std::string::npos) << got.failure;
        // Neither counter table may keep a lock after the refusal.
        EXPECT_TRUE(workspace().find("S_KONTNO")->lockList().empty());
        EXPECT_TRUE(workspace().find("S_TABLID")->lockList().empty());

        holder.release();
        workspace().closeAll();
        EXPECT_EQ(fileBytes(table(c.file)), before) << "no counter, no lock marks written";
    }
}

// While another user holds the year's counter, finding a free number and storing fail. A read
// without a lock still succeeds and gives 3, the three demo orders. After the release, the counter
// still holds 3.
TEST_F(DocumentNumbers, HeldCounterIsStillReadWithoutLockAndNeverStored) {
    makeDatabase({.orders = 3, .linesPerOrder = 0, .orderDate = kMarch15});
    uint32_t counterRecno = 0;
    {
        engine::Workspace own;
        counterRecno = own.use(table("S_KONTNO.KVX"), "", true, true).recCount();
    }
    LockHolder holder(table("S_KONTNO.KVX"), LockHolder::record(counterRecno));
    ASSERT_TRUE(holder.held()) << holder.reply();
    openCycleTables();
    workspace().select("S_SALORD");
    EXPECT_FALSE(firstFreeDocumentNumber(5, kMarch15, 7).ok());
    EXPECT_FALSE(KontNo_Put(5, 0, kMarch15, 99).ok());
    NumberingResult read = KONTNO_GET(5, 0, kMarch15, false);
    EXPECT_TRUE(read.ok()) << "reading without lock needs no lock";
    EXPECT_EQ(read.value, 3);
    holder.release();
    workspace().closeAll();
    EXPECT_EQ(counterField("LAST_00", 2024), Value::integer(3));
}

}  // namespace
}  // namespace zv::import::test
