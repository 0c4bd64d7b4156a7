// The table access layer on a real demo database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "import/accounting_tables.h"
#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "child_entry.h"
#include "import_harness.h"
#include "lock_holder.h"
#include "runtime/call_level.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"

namespace zv::import::test {
namespace {

namespace fs = std::filesystem;
using rt::Value;
using testsupport::LockHolder;

// Reads a whole table file as raw bytes, so a test can compare snapshots taken before and after a
// call and show that nothing was written; an unopenable file gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- opening and closing ----

class OpenTable : public ImportTest {};

// Every case must resolve to the same S_DIVISI.KVX in db_, and the paths are compared as fs::path.
// The last two cases pass a folder that does not exist, so they only pass when the folder written
// in the file name is used instead of the argument.
TEST_F(OpenTable, FolderGetsOneSeparatorAndAFolderInTheNameWins) {
    // db_ always ends in "/" (see makeDatabase), so dropping its last character gives the folder
    // without any separator.
    std::string bare = db_.substr(0, db_.size() - 1);
    struct Case {
        std::string fileName, folder;
    } cases[] = {
        {"S_DIVISI.KVX", bare},                  // separator added
        {"S_DIVISI.KVX", db_},                   // none added
        {"S_DIVISI.KVX", bare + "\\"},           // a backslash counts as the separator
        {db_ + "S_DIVISI.KVX", "/nowhere/"},     // the name's folder replaces the argument
        {bare + "\\S_DIVISI.KVX", "/nowhere/"},  // also when written with a backslash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + " in " + c.folder);
        ASSERT_TRUE(VOOpenTable(c.fileName, "S_DIVISI", c.folder, true));
        engine::WorkArea* area = workspace().current();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->alias(), "S_DIVISI");
        EXPECT_EQ(fs::path(area->path()), fs::path(db_ + "S_DIVISI.KVX"));
        EXPECT_TRUE(area->shared());
        // Closing inside the loop lets the next case open the same alias again.
        EXPECT_TRUE(VOCloseAlias("S_DIVISI"));
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OpenTable, MissingFileShowsItsPathWithTheCallersLevels) {
    // The box's caller list must begin at the level named here: the test expects OPENING_CALLER
    // and no VOOPENTABLE entry.
    ZV_CALL_LEVEL("OPENING_CALLER");
    EXPECT_FALSE(VOOpenTable("S_NOTHERE.KVX", "S_NOTHERE", db_, true));
    ASSERT_EQ(boxes_.size(), 1u);
    const std::string& box = boxes_[0];
    // Shown with the system's own separator (on Windows the test's folder ends in '/').
    std::string missing = db_ + "S_NOTHERE.KVX";
#ifdef _WIN32
    std::replace(missing.begin(), missing.end(), '/', '\\');
#endif
    // rfind with position 0 is a prefix test: the box must start with the missing-file message.
    EXPECT_EQ(box.rfind("Missing file : " + missing + " !", 0), 0u) << box;
    EXPECT_NE(box.find(" PROGRAMMER INFORMATION :"), std::string::npos);
    EXPECT_NE(box.find("   OPENING_CALLER"), std::string::npos) << box;
    EXPECT_EQ(box.find("VOOPENTABLE"), std::string::npos) << "starts at the caller";
    EXPECT_EQ(workspace().find("S_NOTHERE"), nullptr);
    // The box must reach the captured handler (boxes_), not the window's own errorBox.
    EXPECT_TRUE(window_.ownedBoxes.empty());

    // The same missing file with a folder that lacks its separator must still show the joined
    // path, so the separator is added on the failure path too.
    EXPECT_FALSE(VOOpenTable("S_NOTHERE.KVX", "S_NOTHERE", db_.substr(0, db_.size() - 1), true));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].rfind("Missing file : " + missing + " !", 0), 0u) << boxes_[1];
}

TEST_F(OpenTable, NamesInAnotherLetterCaseAreFound) {
    // The data file becomes all lower case and the index mixed case, yet an open by the upper-case
    // name and an order from the index must both succeed without a box or window line.
    fs::rename(db_ + "S_SALORD.KVX", db_ + "s_salord.kvx");
    fs::rename(db_ + "S_SALORD.CDX", db_ + "S_Salord.cdx");
    ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    EXPECT_TRUE(VOSetOrder("KVSO_ID"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(window_.lines.empty());
}

TEST_F(OpenTable, SharedOnlyWhenAskedAndExclusiveIsOff) {
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "A1", db_, false));
    EXPECT_FALSE(workspace().find("A1")->shared());
    VOCloseAlias("A1");
    // With exclusive on, a shared request (A2) must still open unshared; it is turned off again at
    // once so that A3 and A4 open shared.
    rt::settings().exclusive = true;
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "A2", db_, true));
    rt::settings().exclusive = false;
    EXPECT_FALSE(workspace().find("A2")->shared());
    VOCloseAlias("A2");
    // The fifth argument asks for read-only access.
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "A3", db_, true, true));
    EXPECT_TRUE(workspace().find("A3")->readOnly());
    // Two shared opens of one file live side by side.
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "A4", db_, true));
    EXPECT_NE(workspace().find("A3"), nullptr);
}

TEST_F(OpenTable, EngineRefusalPropagatesAsRuntimeError) {
    // A file whose content is not a table must raise rt::RuntimeError rather than return false
    // with a box.
    std::ofstream(db_ + "S_BROKEN.KVX") << "not a table";
    EXPECT_THROW(VOOpenTable("S_BROKEN.KVX", "S_BROKEN", db_, true), rt::RuntimeError);
}

TEST_F(OpenTable, CloseAliasIsTrueForEmptyAndUnknownAliases) {
    EXPECT_TRUE(VOCloseAlias(""));
    EXPECT_TRUE(VOCloseAlias("S_NEVER"));
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "S_DIVISI", db_, true));
    EXPECT_TRUE(VOCloseAlias("S_DIVISI"));
    EXPECT_EQ(workspace().find("S_DIVISI"), nullptr);
}

// ---- fields and orders ----

class FieldsAndOrders : public ImportTest {
  protected:
    // Each test gets a database with three orders and S_SALORD as the current area.
    void SetUp() override {
        ImportTest::SetUp();
        makeDatabase({.orders = 3});
        ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    }
};

TEST_F(FieldsAndOrders, FieldWidthsComeFromTheTable) {
    EXPECT_EQ(VOFieldLen("NO"), 7);
    EXPECT_EQ(VOFieldLen("ID"), 10);
    // Field names match regardless of case: "no" gives NO's width of 7.
    EXPECT_EQ(VOFieldLen("no"), 7);
}

TEST_F(FieldsAndOrders, MissingFieldWidthIsARunTimeError) {
    EXPECT_THROW(VOFieldLen("NOPE"), rt::RuntimeError);
}

TEST_F(FieldsAndOrders, MissingFieldReadShowsABoxAndGivesNil) {
    // A missing field on read gives nil and one box naming the alias and the field, and the area
    // stays usable: NO on the current record still reads 1.
    EXPECT_TRUE(VOFieldGet("NOPE").isNil());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "[Alias : S_SALORD] -> FieldName \"NOPE\" not found <VOFieldGet> !");
    EXPECT_EQ(VOFieldGet("NO"), Value::integer(1));
}

TEST_F(FieldsAndOrders, MissingFieldWriteIsSkippedSilently) {
    // The current record is locked first; an unknown field then gives nil with no box, while a
    // known field returns the value it was given.
    ASSERT_TRUE(VOCHECKRLOCK(true));
    EXPECT_TRUE(VOFieldPut("NOPE", Value::integer(5)).isNil());
    EXPECT_EQ(VOFieldPut("PO", Value::text("X")), Value::text("X"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FieldsAndOrders, OrderFailuresAreErrorLinesWithTrayNotice) {
    EXPECT_TRUE(VOSetOrder("NO"));
    EXPECT_EQ(workspace().current()->orderName(), "NO");
    // The three refusals are an empty name, a tag the index lacks, and (after closeAll) no current
    // alias. Each adds one line with image 3 sent to the tray, in call order, while the successful
    // set adds none.
    EXPECT_FALSE(VOSetOrder(""));
    EXPECT_FALSE(VOSetOrder("NOSUCH"));
    EXPECT_EQ(workspace().current()->orderName(), "NO") << "a refused order leaves the current";
    workspace().closeAll();
    EXPECT_FALSE(VOSetOrder("NO"));
    const std::vector<std::string> expected = {
        "CANNOT SET ORDER TO \"\", EMPTY ORDER NAME !",
        "CANNOT SET ORDER TO \"NOSUCH\", ALIAS: S_SALORD, PLEASE RUN CREATE INDEXES !",
        "CANNOT SET ORDER TO \"NO\", EMPTY ALIAS NAME !",
    };
    ASSERT_EQ(window_.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(window_.lines[i].text, expected[i]);
        EXPECT_EQ(window_.lines[i].image, 3);
        EXPECT_TRUE(window_.lines[i].toTray);
    }
}

TEST_F(FieldsAndOrders, OrderByNumberAndExactSeek) {
    // Orders are counted from 1: order 1 is KVSO_ID, 0 clears the order, and 9 fails with a single
    // window line. The seek must match exactly, so 49999 is not found while 50002 lands on the
    // record whose NO is 2.
    EXPECT_TRUE(VOSetOrder(1));
    EXPECT_EQ(workspace().current()->orderName(), "KVSO_ID");
    EXPECT_TRUE(VOSeek(Value::integer(50002)));
    EXPECT_EQ(VOFieldGet("NO"), Value::integer(2));
    EXPECT_FALSE(VOSeek(Value::integer(49999)));
    EXPECT_TRUE(VOSetOrder(0));
    EXPECT_EQ(workspace().current()->orderName(), "");
    EXPECT_FALSE(VOSetOrder(9));
    EXPECT_EQ(window_.lines.size(), 1u);
}

TEST(DateParts, EmptyDateGivesZeros) {
    rt::Date d = rt::Date::fromYmd(2024, 3, 15);
    EXPECT_EQ(year(d), 2024);
    EXPECT_EQ(month(d), 3);
    EXPECT_EQ(day(d), 15);
    // A default-constructed date must give parts that add to zero, while a real date splits into
    // 2024, 3 and 15.
    EXPECT_EQ(year(rt::Date()) + month(rt::Date()) + day(rt::Date()), 0);
}

// ---- guarded append ----

class GuardedAppend : public ImportTest {};

TEST_F(GuardedAppend, NewRecordIsMarkedValidAndStaysLocked) {
    ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    engine::WorkArea& area = *workspace().current();
    // In the default demo database the new S_SALORD record is number 1. It is marked with DBF_VLD
    // "MTST" and stays locked for the caller's writes.
    ASSERT_TRUE(VOAppend(false));
    EXPECT_EQ(area.recno(), 1u);
    EXPECT_EQ(VOFieldGet("DBF_VLD"), Value::text("MTST"));
    EXPECT_TRUE(area.isLocked(1));
}

TEST_F(GuardedAppend, TableWithoutValidityFieldIsNotMarked) {
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "S_DIVISI", db_, true));
    // S_DIVISI has no DBF_VLD field to mark, but the new record (number 5 here) is still locked.
    ASSERT_TRUE(VOAppend(false));
    EXPECT_EQ(workspace().current()->recno(), 5u);
    EXPECT_TRUE(workspace().current()->isLocked(5));
}

// args: S_SALORD's path. Another user's append, marked and committed.
ZV_CHILD_ENTRY(appendMarkedOrder) {
    // Runs in a separate process with its own Workspace, so nothing is shared with the test's work
    // areas.
    engine::Workspace own;
    engine::WorkArea& area = own.use(args[0], "S_SALORD", true, false);
    // Exit code 1 reports a failed append; the test asserts a 0 exit code.
    if (!area.append(false)) return 1;
    area.fieldPut(area.fieldPos("DBF_VLD"), Value::text("MTST"));
    area.fieldPut(area.fieldPos("KVSO_ID"), Value::integer(777));
    own.closeAll();
    return 0;
}

TEST_F(GuardedAppend, AnotherUsersAppendInBetweenLeavesTheBlankRecord) {
    ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    // Trace: with before = N, the child appends N+1 with KVSO_ID 777. The test's append then
    // becomes N+2, and VOAppendAfterCount returns false because the count is no longer N. The
    // record N+2 stays current and unmarked.
    const uint32_t before = workspace().current()->recCount();
    const std::string path = table("S_SALORD.KVX");
    ChildProcess other("appendMarkedOrder", {path});
    ASSERT_EQ(other.wait(), 0);
    EXPECT_FALSE(VOAppendAfterCount(before, false));
    engine::WorkArea& area = *workspace().current();
    EXPECT_EQ(area.recCount(), before + 2);
    EXPECT_EQ(area.recno(), before + 2);
    EXPECT_TRUE(VOFieldGet("DBF_VLD").isBlank()) << "the blank record stays unmarked";
    area.goTo(before + 1);
    EXPECT_EQ(VOFieldGet("KVSO_ID"), Value::integer(777));
}

// ---- record locks ----

class RecordLocks : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        makeDatabase({.orders = 3});
    }
    // Another process holding record `recno` of `file` until released.
    std::unique_ptr<LockHolder> holdRecord(const std::string& file, uint32_t recno) {
        // The lock is held by another process; held() must be true before the test goes on, and
        // the holder's reply is printed when it is not.
        auto holder = std::make_unique<LockHolder>(table(file), LockHolder::record(recno));
        EXPECT_TRUE(holder->held()) << holder->reply();
        return holder;
    }
};

TEST_F(RecordLocks, DatedRecordIsRefusedWithoutALockRequest) {
    ASSERT_TRUE(VOOpenTable("S_SALOEX.KVX", "S_SALOEX", db_, true));
    engine::WorkArea& area = *workspace().current();
    area.goTo(2);
    ASSERT_TRUE(area.rlock(2));
    // Stamps a deletion date on record 2 and commits it, then drops the lock so that only the
    // deletion check decides the result.
    VOFieldPut("TGL_HAPUS", Value::date(rt::Date::fromYmd(2024, 1, 2)));
    area.commit();
    area.unlockAll();
    // Snapshot used to prove that the refusal wrote no lock marks.
    const std::string before = fileBytes(table("S_SALOEX.KVX"));

    EXPECT_FALSE(VOCHECKRLOCK(true));
    EXPECT_FALSE(area.isLocked(2));
    EXPECT_EQ(fileBytes(table("S_SALOEX.KVX")), before) << "no lock marks written";
    EXPECT_FALSE(VORLockRetry(2));
    EXPECT_GE(window_.pumps, 1) << "refused again after waiting";

    // Passing false skips the deletion check, so the same record is then locked.
    EXPECT_TRUE(VOCHECKRLOCK(false)) << "without the deletion check it locks";
    EXPECT_TRUE(area.isLocked(2));
}

TEST_F(RecordLocks, LockMarksAreWrittenAndCommitted) {
    ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    workspace().current()->goTo(3);
    ASSERT_TRUE(VOCHECKRLOCK(true));
    EXPECT_TRUE(workspace().current()->isLocked(3));

    // A separate read-only workspace reads back the marks that were committed: KUNCI_OLEH -1,
    // today's date, and an 8-character time with colons at positions 2 and 5.
    engine::Workspace reader;
    engine::WorkArea& seen = reader.use(table("S_SALORD.KVX"), "", true, true);
    seen.goTo(3);
    EXPECT_EQ(seen.fieldGet(seen.fieldPos("KUNCI_OLEH")), Value::integer(-1));
    EXPECT_EQ(seen.fieldGet(seen.fieldPos("TGL_KUNCI")), Value::date(rt::Date::today()));
    const std::string at = seen.fieldGet(seen.fieldPos("JAM_KUNCI")).asText();
    ASSERT_EQ(at.size(), 8u);
    EXPECT_EQ(at[2], ':');
    EXPECT_EQ(at[5], ':');
    // Held already: true at once, nothing new written.
    const std::string before = fileBytes(table("S_SALORD.KVX"));
    EXPECT_TRUE(VOCHECKRLOCK(true));
    EXPECT_EQ(fileBytes(table("S_SALORD.KVX")), before);
}

TEST_F(RecordLocks, TableWithoutLockMarksIsLockedWithoutWriting) {
    // The snapshot is taken before opening, since S_DIVISI is expected to lock without any write.
    const std::string before = fileBytes(table("S_DIVISI.KVX"));
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "S_DIVISI", db_, true));
    workspace().current()->goTo(2);
    ASSERT_TRUE(VOCHECKRLOCK(true));
    EXPECT_TRUE(workspace().current()->isLocked(2));
    EXPECT_EQ(fileBytes(table("S_DIVISI.KVX")), before);
}

TEST_F(RecordLocks, FileLockCountsAsHeld) {
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "S_DIVISI", db_, true));
    // Once the file lock is taken, VOCHECKRLOCK must return true without requesting a record lock
    // or writing.
    ASSERT_TRUE(workspace().current()->flock());
    workspace().current()->goTo(3);
    const std::string before = fileBytes(table("S_DIVISI.KVX"));
    EXPECT_TRUE(VOCHECKRLOCK(true));
    EXPECT_TRUE(workspace().current()->lockList().empty()) << "no record lock requested";
    EXPECT_EQ(fileBytes(table("S_DIVISI.KVX")), before);
}

TEST_F(RecordLocks, RetryGivesUpOnceItsPatienceIsSpentPumpingMeanwhile) {
    // Patience is retries x the lock-retry wait of elapsed time; a wait that returned at once
    // would give up long before.
    setLockRetryWait(20);
    auto holder = holdRecord("S_SALORD.KVX", 2);
    ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
    workspace().current()->goTo(2);
    for (int retries : {1, 5}) {
        SCOPED_TRACE(retries);
        window_.pumps = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(VORLockRetry(retries));
        // Tick counts are whole milliseconds.
        EXPECT_GE(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(20 * retries - 1));
        EXPECT_GE(window_.pumps, 1) << "the window is pumped while waiting";
        EXPECT_FALSE(workspace().current()->isLocked(2));
    }
    window_.pumps = 0;
    // A single attempt must fail against the other process's lock without pumping the window.
    EXPECT_FALSE(VOCHECKRLOCK(true));
    EXPECT_EQ(window_.pumps, 0) << "a single attempt never waits";
}

TEST_F(RecordLocks, LockFreedWhileWaitingIsTaken) {
    // Freed in the third pump: a later attempt takes it, with a limit (3 retries of 1 ms can
    // still be waiting) and without one.
    for (int retries : {0, 1000}) {
        SCOPED_TRACE(retries);
        auto holder = holdRecord("S_SALORD.KVX", 2);
        ASSERT_TRUE(VOOpenTable("S_SALORD.KVX", "S_SALORD", db_, true));
        workspace().current()->goTo(2);
        window_.pumps = 0;
        // The callback releases the other process's lock during the third pump, so the retry must
        // succeed after at least three pumps.
        window_.onPump = [&](int pump) {
            if (pump == 3) holder->release();
        };
        EXPECT_TRUE(VORLockRetry(retries));
        EXPECT_GE(window_.pumps, 3);
        EXPECT_TRUE(workspace().current()->isLocked(2));
        // Cleared before holder goes out of scope at the end of the iteration, so no later pump
        // reaches a destroyed holder; closing the alias lets the next iteration reopen it.
        window_.onPump = nullptr;
        VOCloseAlias("S_SALORD");
    }
}

TEST_F(RecordLocks, RetryWaitsStartShortAndGrowToTheLockRetryWait) {
    setLockRetryWait(500);
    // With a wait of 500, a pacer built with 50 must start at 5 ms or less.
    EXPECT_LE(LockRetryPacer(50).nextWait(), 5u) << "a brief collision costs a few milliseconds";
    // Each wait doubles the next one, up to the lock-retry wait.
    setLockRetryWait(8);
    // With a wait of 8, successive waits go 2, 4, 8, 8, 8: each doubles until it reaches the
    // lock-retry wait and then stays there; wait() must return true all five times.
    LockRetryPacer pacer(0);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(pacer.nextWait());
        ASSERT_TRUE(pacer.wait());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4, 8, 8, 8}));
}

TEST_F(RecordLocks, UnlockReleasesOnlyTheCurrentRecord) {
    ASSERT_TRUE(VOOpenTable("S_DIVISI.KVX", "S_DIVISI", db_, true));
    engine::WorkArea& area = *workspace().current();
    area.goTo(1);
    ASSERT_TRUE(VOCHECKRLOCK(true));
    area.goTo(2);
    ASSERT_TRUE(VOCHECKRLOCK(true));
    // Records 1 and 2 are both locked, and only record 2, the current one, must be released.
    VOUnlockRecord();
    EXPECT_FALSE(area.isLocked(2));
    EXPECT_TRUE(area.isLocked(1));
}

TEST_F(RecordLocks, WaitPumpsTheWindowUntilTheTimeHasPassed) {
    window_.pumps = 0;
    // A zero wait returns without pumping; 20 ms must last at least 19 ms and pump at least once.
    VOWait(0);
    EXPECT_EQ(window_.pumps, 0);
    const auto started = std::chrono::steady_clock::now();
    VOWait(20);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(19))
        << "tick counts are whole milliseconds";
    EXPECT_GE(window_.pumps, 1);
}

}  // namespace
}  // namespace zv::import::test
