// Writing through work areas: changes to copies of the fixture tables checked with the index
// checker, refusals (overflow, unlocked, read-only, unwritable tags), creation, and the
// workspace's alias handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "child_entry.h"
#include "import/engine/workspace.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "runtime/codepage.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;
namespace fs = std::filesystem;

// Each test gets its own temporary folder holding the database that test::copyFixtureDb puts
// there, so writes never reach the shared fixture files; the global settings are saved first and
// restored afterwards.
class Writing : public ::testing::Test {
  protected:
    void SetUp() override {
        // The save comes before the change to ansi, so TearDown puts back the settings exactly as
        // the previous test left them.
        saved_ = rt::settings();
        // Every test here runs with ansi off; the created-table test expects OEM bytes on disk
        // under this setting.
        rt::settings().ansi = false;
        db_ = test::copyFixtureDb(dir_);
    }
    void TearDown() override { rt::settings() = saved_; }
    // Builds the path of a table's data file, e.g. "S_SALORD" gives <db_>/S_SALORD.KVX.
    std::string table(const char* name) const {
        return (db_ / (std::string(name) + ".KVX")).string();
    }
    // Reads the whole file in binary mode into a string, so two files can be compared byte for
    // byte.
    std::string bytesOf(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    test::TempDir dir_;
    fs::path db_;
    rt::Settings saved_;
};

// The inner block closes the workspace before the checker runs, so the appended, changed and
// deleted records are all in the files; the reopened read-only area then finds each changed key
// through its tag.
TEST_F(Writing, AppendChangeAndDeleteOnAFixtureCopyKeepEveryTagSound) {
    {
        Workspace ws;
        // The fourth argument true opens read-only (the "RO" area below reports canWrite false),
        // so false here asks for a writable open.
        WorkArea& a = ws.use(table("S_SALORD"), "", true, false);
        ASSERT_TRUE(a.canWrite());
        ASSERT_TRUE(a.append(false));
        // The append lands after the fixture's last record and becomes record 341.
        EXPECT_EQ(a.recno(), 341u);
        a.fieldPut(a.fieldPos("ID"), Value::integer(99001));
        a.fieldPut(a.fieldPos("NO"), Value::integer(4242));
        a.fieldPut(a.fieldPos("TANGGAL"), Value::date(rt::Date::fromYmd(2026, 12, 12)));
        a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(777777));
        a.fieldPut(a.fieldPos("PEL_NAMA"), Value::text("Toko Baru"));
        // TOT_HARGA is N16.2, so 1234567.891 keeps two decimals and reads back as 1234567.89
        // below.
        a.fieldPut(a.fieldPos("TOT_HARGA"), Value::floating(1234567.891, 3));
        a.commit();

        // Changing an existing record needs its lock first; KVSO_ID and NO both change, so two
        // tags must move record 10's keys.
        a.goTo(10);
        ASSERT_TRUE(a.rlock(10));
        a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(888888));
        a.fieldPut(a.fieldPos("NO"), Value::integer(1));
        // Record 10's change is never committed explicitly; the later seek that finds 888888 at
        // record 10 shows it reached the file once the area moved on or closed.
        a.goTo(20);
        ASSERT_TRUE(a.rlock(20));
        a.deleteRecord();
        a.unlockAll();
        ws.closeAll();
    }
    // An empty list means the checker found no problem in any tag of the table.
    EXPECT_EQ(test::checkerProblems(table("S_SALORD")), std::vector<std::string>{});

    Workspace ws;
    WorkArea& a = ws.use(table("S_SALORD"), "", true, true);
    ASSERT_TRUE(a.setOrder("KVSO_ID"));
    ASSERT_TRUE(a.seek(Value::integer(888888)));
    EXPECT_EQ(a.recno(), 10u);
    ASSERT_TRUE(a.seek(Value::integer(777777)));
    EXPECT_EQ(a.recno(), 341u);
    EXPECT_NEAR(a.fieldGet(a.fieldPos("TOT_HARGA")).asDouble(), 1234567.89, 1e-9);
    ASSERT_TRUE(a.setOrder("NO"));
    // The searched text is NO 4242 written seven digits wide, followed by 2026, the year put into
    // TANGGAL.
    EXPECT_TRUE(a.seek(Value::text("00042422026")));
    EXPECT_EQ(a.recno(), 341u);
    a.goTo(20);
    // Deletion only marks the record: record 20 can still be reached and reports deleted.
    EXPECT_TRUE(a.deleted());
    // The untouched tables stay byte-identical.
    EXPECT_EQ(bytesOf(table("S_JURNAL")),
              bytesOf((test::fixtureRoot() / "ST_DB" / "S_JURNAL.KVX").string()));
}

// A flush with nothing written touches no file; after one change it commits first (the writes) and
// then syncs the table and its index once each, as the last two events; a second flush again does
// nothing.
TEST_F(Writing, FlushCommitsThenSyncsTableAndIndexOnlyWhenWritten) {
    Workspace ws;
    WorkArea& a = ws.use(table("S_SALORD"), "", true, false);
    std::vector<std::string> events;
    // The observer records only file names, so the temporary folder does not enter the expected
    // strings.
    platform::setFileChangeObserver([&](const platform::FileChange& c) {
        std::string name = fs::path(c.path).filename().string();
        events.push_back((c.kind == platform::FileChangeKind::Sync ? "sync " : "write ") + name);
    });
    a.flush();  // nothing written yet
    EXPECT_EQ(events, std::vector<std::string>{});

    a.goTo(10);
    ASSERT_TRUE(a.rlock(10));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(888888));
    a.flush();  // the pending change is committed first, then both files synced once
    // Four or more events with exactly two syncs means the commit produced at least two writes
    // before the syncs.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"sync S_SALORD.KVX", "sync S_SALORD.CDX"}));
    // rfind(s, 0) == 0 is a starts-with test, counting the sync events.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("sync", 0) == 0; }),
              2);
    events.clear();
    a.flush();
    EXPECT_EQ(events, std::vector<std::string>{});
    // The observer is process-wide and its lambda refers to the local events, so it is removed
    // before the area's remaining work and before the test's locals go away.
    platform::clearFileChangeObserver();
    ASSERT_TRUE(a.setOrder("KVSO_ID"));
    EXPECT_TRUE(a.seek(Value::integer(888888)));
}

// An append puts its keys in once, at its commit: one change of the index (one step of its
// counter) after one journal write, and the table header written by the append alone; a later
// change of the same day leaves the header as it is.
TEST_F(Writing, AnAppendChangesTheIndexOnceAtItsCommit) {
    Workspace ws;
    WorkArea& a = ws.use(table("S_SALORD"), "", true, false);
    ASSERT_TRUE(a.canWrite());
    // index counts every write to the .CDX, counter only those writing four bytes at offset 8,
    // journal every .jnl write, and header every .KVX write starting at offset 1.
    struct {
        int index = 0, counter = 0, journal = 0, header = 0;
    } n;
    platform::setFileChangeObserver([&](const platform::FileChange& c) {
        if (c.kind != platform::FileChangeKind::Write) return;
        const std::string ext = fs::path(c.path).extension().string();
        // The comma expression always bumps index, then adds the bool result (0 or 1) to counter.
        if (ext == ".CDX") ++n.index, n.counter += c.offset == 8 && c.length == 4;
        if (ext == ".jnl") ++n.journal;
        if (ext == ".KVX" && c.offset == 1) ++n.header;
    });
    ASSERT_TRUE(a.append(false));
    a.fieldPut(a.fieldPos("ID"), Value::integer(99001));
    a.fieldPut(a.fieldPos("NO"), Value::integer(4242));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(777777));
    // Three keyed fields have changed, yet the index has not been written before the commit.
    EXPECT_EQ(n.index, 0);
    EXPECT_EQ(n.journal, 1);  // the append, named before its record is written
    EXPECT_EQ(n.header, 1);
    a.commit();
    EXPECT_GE(n.index, 4);  // a key into each of three tags, and the counter
    EXPECT_EQ(n.counter, 1);
    EXPECT_EQ(n.journal, 2);
    // A change to an existing record: its commit adds one counter step and one journal write, and
    // no header write.
    a.goTo(10);
    ASSERT_TRUE(a.rlock(10));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(888888));
    a.commit();
    EXPECT_EQ(n.counter, 2);
    EXPECT_EQ(n.journal, 3);
    EXPECT_EQ(n.header, 1);
    platform::clearFileChangeObserver();
    ASSERT_TRUE(a.setOrder("KVSO_ID"));
    EXPECT_TRUE(a.seek(Value::integer(777777)));
    EXPECT_TRUE(a.seek(Value::integer(888888)));
}

// Each value too wide for its field must raise DataWidth from FIELDPUT in DBFCDX and change
// nothing: after closing, the file must match the original past its first 32 bytes and hold no run
// of seven asterisks.
TEST_F(Writing, NumbersThatDoNotFitRaiseAndLeaveTheRecordAlone) {
    std::string before = bytesOf(table("S_SALORD"));
    Workspace ws;
    WorkArea& a = ws.use(table("S_SALORD"), "", true, false);
    a.goTo(3);
    ASSERT_TRUE(a.rlock(3));
    struct Case {
        const char* field;
        Value value;
    } cases[] = {{"NO", Value::integer(12345678)},            // N7
                 {"WEB", Value::integer(-1)},                 // N1: the sign needs a place
                 {"DISC_PERST", Value::floating(1000.0, 2)},  // N6.2
                 {"TOT_HARGA", Value::floating(1e14, 2)}};    // N16.2
    // Worked widths: 12345678 has eight digits for N7; -1 needs two places for N1; 1000.00 needs
    // seven for N6.2; 1e14 with ".00" needs eighteen for N16.2.
    for (const auto& c : cases) {
        try {
            a.fieldPut(a.fieldPos(c.field), c.value);
            // ADD_FAILURE rather than FAIL, so the loop goes on through the remaining cases.
            ADD_FAILURE() << c.field << " accepted a number that does not fit";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.record().genCode, rt::GenCode::DataWidth) << c.field;
            EXPECT_EQ(e.record().operation, "FIELDPUT");
            EXPECT_EQ(e.record().subSystem, "DBFCDX");
        }
    }
    // Text for a numeric field also raises; only the exception type is checked here.
    EXPECT_THROW(a.fieldPut(a.fieldPos("NO"), Value::text("12")), rt::RuntimeError);
    ws.closeAll();
    std::string after = bytesOf(table("S_SALORD"));
    EXPECT_EQ(after.find("*******"), std::string::npos);
    EXPECT_EQ(after.substr(32), before.substr(32));  // only the header date may change
}

// The read-only refusal comes before any lock check (no lock is taken on "RO"); a writable area
// refuses writes and deletes while unlocked; at the end-of-file position and for field 99 the
// error is Bound; seek needs an order and a key of the right type.
TEST_F(Writing, WritesNeedALockAWritableOpenAndACurrentRecord) {
    Workspace ws;
    WorkArea& ro = ws.use(table("S_KONTNO"), "RO", true, true);
    EXPECT_FALSE(ro.canWrite());
    ro.goTo(1);
    // Runs a callable and returns the GenCode of the RuntimeError it raises, or None when it
    // raises nothing; other exception types are not caught.
    auto code = [](auto&& f) {
        try {
            f();
        } catch (const rt::RuntimeError& e) {
            return e.record().genCode;
        }
        return rt::GenCode::None;
    };
    EXPECT_EQ(code([&] { ro.fieldPut(1, Value::integer(1)); }), rt::GenCode::ReadOnly);
    // The same table may be opened a second time under another alias.
    WorkArea& rw = ws.use(table("S_KONTNO"), "RW", true, false);
    rw.goTo(1);
    EXPECT_EQ(code([&] { rw.fieldPut(1, Value::integer(1)); }), rt::GenCode::Unlocked);
    EXPECT_EQ(code([&] { rw.deleteRecord(); }), rt::GenCode::Unlocked);
    // One past the last record gives eof, where there is no record to write.
    rw.goTo(rw.recCount() + 1);
    EXPECT_TRUE(rw.eof());
    EXPECT_EQ(code([&] { rw.fieldPut(1, Value::integer(1)); }), rt::GenCode::Bound);
    EXPECT_EQ(code([&] { rw.fieldGet(99); }), rt::GenCode::Bound);
    EXPECT_EQ(code([&] { rw.seek(Value::integer(1)); }), rt::GenCode::NoOrder);
    ASSERT_TRUE(rw.setOrder("UNTUK"));
    // UNTUK's key type does not accept an integer, so with an order set the error moves from
    // NoOrder to DataType.
    EXPECT_EQ(code([&] { rw.seek(Value::integer(1)); }), rt::GenCode::DataType);
}

// Replaces `from` by `to` (same length) inside a file.
void patchFile(const std::string& path, const std::string& from, const std::string& to) {
    // Reads the whole file and overwrites the first match in place; a replacement of the same
    // length keeps the file size and every other offset unchanged.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), {}};
    size_t at = bytes.find(from);
    // On a miss, the assertion ends the helper before anything is written.
    ASSERT_NE(at, std::string::npos) << from;
    f.seekp(static_cast<std::streamoff>(at));
    f.write(to.data(), static_cast<std::streamsize>(to.size()));
}

// Breaking one tag's expression (Emptz instead of Empty) makes the table unwritable: the reason
// must name the table, the tag AKTIF and the expression as written, while reading through other
// tags goes on.
TEST_F(Writing, ATagWeCannotEvaluateMakesTheTableReadOnlyForUsWithAReason) {
    patchFile((db_ / "S_STOCK.CDX").string(), "Empty( TGL_HAPUS )", "Emptz( TGL_HAPUS )");
    Workspace ws;
    WorkArea& a = ws.use(table("S_STOCK"), "", true, false);
    std::string why;
    EXPECT_FALSE(a.canWrite(&why));
    EXPECT_NE(why.find("S_STOCK"), std::string::npos) << why;
    EXPECT_NE(why.find("AKTIF"), std::string::npos) << why;
    EXPECT_NE(why.find("Emptz( TGL_HAPUS )"), std::string::npos) << why;
    // Reading and seeking on the other tags still work.
    ASSERT_TRUE(a.setOrder("HARGA"));
    a.goTop();
    EXPECT_FALSE(a.eof());
    a.goTo(1);
    ASSERT_TRUE(a.rlock(1));
    // Even with the lock held and the unchanged value written back, the write is refused as
    // Unsupported, with AKTIF in the description.
    try {
        a.fieldPut(1, a.fieldGet(1));
        FAIL() << "write accepted";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.record().genCode, rt::GenCode::Unsupported);
        EXPECT_NE(e.record().description.find("AKTIF"), std::string::npos);
    }
    uint32_t count = a.recCount();
    // The refused append must not add a record.
    EXPECT_THROW(a.append(), rt::RuntimeError);
    EXPECT_EQ(a.recCount(), count);
}

// args: table. Creates it with a character tag and three keys.
ZV_CHILD_ENTRY(createCharacterTable) {
    // The child runs in its own process without the fixture's SetUp, so it turns ansi off itself.
    rt::settings().ansi = false;
    const std::string path = args[0];
    Workspace ws;
    ws.create(path, {{"KODE", 'C', 4, 0}});
    WorkArea& a = ws.use(path, "", false, false);
    TagDef tag;
    tag.name = "KODE";
    tag.key = "KODE";
    a.addTag(tag);
    // Appended as AAAA, QQQQ, CCCC, the tag holds them in byte order AAAA, CCCC, QQQQ; the patch
    // later turns that into AAAA, ZZZZ, QQQQ.
    for (const char* k : {"AAAA", "QQQQ", "CCCC"}) {
        a.append();
        a.fieldPut(1, Value::text(k));
    }
    // The parent asserts on this exit code.
    return 0;
}

TEST_F(Writing, CharacterKeysOutOfByteOrderMakeWritesRefuse) {
    std::string path = dir_.file("ORDER.KVX");
    // Built by another process: the order check runs once per program run and table, so this
    // process must meet the table first after the damage.
    ASSERT_EQ(testsupport::runChild("createCharacterTable", {path}), 0);
    // As if another program had ordered the tag by its own collation.
    patchFile(dir_.file("ORDER.CDX"), "CCCC", "ZZZZ");  // AAAA, ZZZZ, QQQQ
    Workspace ws;
    WorkArea& a = ws.use(path, "", true, false);
    std::string why;
    // The refusal names "byte order" and the tag KODE, and the refused append leaves three
    // records.
    EXPECT_FALSE(a.canWrite(&why));
    EXPECT_NE(why.find("byte order"), std::string::npos) << why;
    EXPECT_NE(why.find("KODE"), std::string::npos) << why;
    EXPECT_THROW(a.append(), rt::RuntimeError);
    EXPECT_EQ(a.recCount(), 3u);
}

TEST_F(Writing, TheStructuralIndexIsFoundWhateverTheCaseOfItsName) {
    // Only the index file is renamed to lower case; the table is still opened by its upper-case
    // name.
    fs::rename(db_ / "S_SALOEX.CDX", db_ / "s_saloex.cdx");
    Workspace ws;
    WorkArea& a = ws.use(table("S_SALOEX"), "", true, false);
    // SALORD_ID being listed shows the lower-case file was found and read as the table's index.
    EXPECT_EQ(a.orderNames(), std::vector<std::string>{"SALORD_ID"});
    ASSERT_TRUE(a.append());
    a.fieldPut(a.fieldPos("SALORD_ID"), Value::integer(123456));
    ws.closeAll();
    // After the append, the renamed index passes the checker.
    EXPECT_EQ(test::checkerProblems(table("S_SALOEX")), std::vector<std::string>{});
    // Maintained in place, not made anew (by its name as listed: Windows finds either case).
    for (const fs::directory_entry& e : fs::directory_iterator(db_))
        EXPECT_NE(e.path().filename(), "S_SALOEX.CDX");
}

// A table created with a .DAT extension and opened under the alias SETTING round-trips
// Windows-1252 text, stored as OEM; reopened with no alias, it is named VODOVIR after its file
// name.
TEST_F(Writing, CreatedTablesRoundTripTextInTheTablesCodePage) {
    Workspace ws;
    std::string path = dir_.file("VODOVIR.DAT");
    ws.create(path, {{"LOKASI", 'C', 120, 0}, {"INTERVAL", 'N', 5, 0}});
    WorkArea& a = ws.use(path, "SETTING", false, false);
    // A new, empty table is at both eof and bof.
    EXPECT_EQ(a.recCount(), 0u);
    EXPECT_TRUE(a.eof());
    EXPECT_TRUE(a.bof());
    ASSERT_TRUE(a.append());
    std::string ansi = "C:\\Data\\Caf\xE9";  // é in Windows-1252
    a.fieldPut(1, Value::text(ansi));
    a.fieldPut(2, Value::integer(15));
    ws.closeAll();
    std::string raw = bytesOf(path);
    EXPECT_NE(raw.find(rt::ansiToOem(ansi)), std::string::npos);  // stored as OEM
    // The last byte of the closed table is 0x1A, the end-of-file marker.
    EXPECT_EQ(raw.back(), '\x1A');
    WorkArea& b = ws.use(path, "", true, true);
    EXPECT_EQ(b.alias(), "VODOVIR");
    // The C field is 120 wide, so the value reads back padded; trimmed, it equals the original
    // ANSI text, so reading converts back from OEM.
    EXPECT_EQ(rt::trim(b.fieldGet(1).asText()), ansi);
    EXPECT_EQ(b.fieldGet(2).asInt(), 15);
}

// The second open under an alias already taken raises; runIn finds an alias regardless of case and
// puts back the previous selection even when its callable throws; an unknown alias raises in runIn
// and returns false from select; closing the selected area leaves no current area.
TEST_F(Writing, WorkspaceSelectsByAliasAndRunInRestoresTheSelection) {
    Workspace ws;
    ws.use(table("S_KONTRO"), "", true, true);
    ws.use(table("S_KONCAB"), "", true, true);
    EXPECT_EQ(ws.current()->alias(), "S_KONCAB");
    EXPECT_THROW(ws.use(table("S_KONCAB"), "", true, true), rt::RuntimeError);  // alias taken
    // Field 1 of S_KONTRO's first record is 900 in the fixture.
    int64_t versi = ws.runIn("s_kontro", [](WorkArea& a) { return a.fieldGet(1).asInt(); });
    EXPECT_EQ(versi, 900);
    EXPECT_EQ(ws.current()->alias(), "S_KONCAB");
    EXPECT_THROW(ws.runIn("S_KONTRO",
                          [&](WorkArea& a) -> int {
                              EXPECT_EQ(ws.current()->alias(), "S_KONTRO");
                              a.fieldGet(99);
                              return 0;
                          }),
                 rt::RuntimeError);
    EXPECT_EQ(ws.current()->alias(), "S_KONCAB");
    EXPECT_THROW(ws.runIn("NOPE", [](WorkArea&) { return 0; }), rt::RuntimeError);
    EXPECT_FALSE(ws.select("NOPE"));
    EXPECT_TRUE(ws.select("S_KONTRO"));
    EXPECT_TRUE(ws.close("S_KONTRO"));
    EXPECT_EQ(ws.current(), nullptr);
    EXPECT_FALSE(ws.close("S_KONTRO"));
    // With nothing selected, currentOr raises, given the operation name DBSKIP.
    EXPECT_THROW(ws.currentOr("DBSKIP"), rt::RuntimeError);
}

}  // namespace
}  // namespace zv::engine
