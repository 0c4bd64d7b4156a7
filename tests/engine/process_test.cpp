// Sharing between real processes: concurrent appends, record and file locks across processes,
// work areas of one process that must not release each other's locks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "import/engine/workspace.h"
#include "platform/file.h"
#include "runtime/runtime_error.h"
#include "child_entry.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;

// This test program again as a second process, running one child entry; its standard input and
// output carry one-byte messages each way. Its exit code is the entry's result (100 when it threw).
class Child {
  public:
    Child(const std::string& entry, std::vector<std::string> args)
        : process_(testsupport::startChild(entry, std::move(args),
                                           {.pipeInput = true, .pipeOutput = true})) {
        if (!process_->started()) throw std::runtime_error("cannot start the child " + entry);
    }
    void send(char c) { process_->send(c); }
    char receive() { return process_->receive(); }
    int wait() { return process_->wait(); }

  private:
    std::unique_ptr<testsupport::SpawnedProcess> process_;
};

// The table as the test's fixture sets it up: OEM lock offsets.
void useTestSettings() {
    rt::settings().ansi = false;
}

// args: table, child number, appends.
ZV_CHILD_ENTRY(appendConcurrently) {
    useTestSettings();
    const int c = std::stoi(args[1]), kPerChild = std::stoi(args[2]);
    Workspace ws;
    WorkArea& a = ws.use(args[0], "", /*shared=*/true, /*readOnly=*/false);
    testsupport::tellParent('r');
    testsupport::awaitParent();  // start together
    for (int i = 0; i < kPerChild; ++i) {
        while (!a.append(/*releaseLocks=*/true)) {
            if (!a.netErr()) return 2;
            std::this_thread::yield();  // the caller retries; the engine never waits
        }
        a.fieldPut(1, Value::integer(c * 100000 + i));
        a.fieldPut(2, Value::text("P" + std::to_string(c)));
        a.fieldPut(3, Value::date(rt::Date::fromYmd(2026, 1, 1).addDays(i % 50)));
        a.unlockAll();
    }
    ws.closeAll();
    return 0;
}

// args: table. Moves record 6 to ID 4711, then appends 300 records with ID 5 and 300 with IDs
// 1300..1599: enough keys to split every page the parent holds.
ZV_CHILD_ENTRY(changeKeysAndAppend) {
    useTestSettings();
    Workspace ws;
    WorkArea& a = ws.use(args[0], "", true, false);
    if (!a.rlock(6)) return 1;
    a.goTo(6);
    a.fieldPut(1, Value::integer(4711));
    a.unlockAll();
    for (int i = 0; i < 600; ++i) {
        if (!a.append(true)) return 2;
        a.fieldPut(1, Value::integer(i < 300 ? 5 : 1000 + i));
        a.fieldPut(2, Value::text("OTHER"));
        a.unlockAll();
    }
    ws.closeAll();
    return 0;
}

// args: table.
ZV_CHILD_ENTRY(lockRecordThenFile) {
    useTestSettings();
    Workspace ws;
    WorkArea& a = ws.use(args[0], "", true, false);
    testsupport::tellParent('o');
    testsupport::awaitParent();  // the parent stands on record 5 before it is changed
    if (!a.rlock(5)) return 1;
    a.goTo(5);
    a.fieldPut(2, Value::text("CHANGED"));
    a.commit();
    testsupport::tellParent('l');
    testsupport::awaitParent();
    a.unlockAll();
    if (!a.flock()) return 2;
    testsupport::tellParent('f');
    testsupport::awaitParent();
    return 0;
}

// args: table. Exit code: 1 when record 3 could be locked, plus 2 when record 4 could.
ZV_CHILD_ENTRY(probeRecordsThreeAndFour) {
    useTestSettings();
    Workspace other;
    WorkArea& a = other.use(args[0], "", true, false);
    bool three = a.rlock(3), four = a.rlock(4);
    return (three ? 1 : 0) | (four ? 2 : 0);
}

class Sharing : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rt::settings();
        rt::settings().ansi = false;
        path_ = dir_.file("SHARED.KVX");
        Workspace ws;
        ws.create(path_, {{"ID", 'N', 10, 0}, {"KODE", 'C', 8, 0}, {"TGL", 'D', 8, 0}});
        WorkArea& a = ws.use(path_, "", false, false);
        TagDef id;
        id.name = "ID";
        id.key = "ID";
        a.addTag(id);
        TagDef kode;
        kode.name = "KODEID";
        kode.key = "KODE + Str( ID, 10 )";
        a.addTag(kode);
        for (int i = 1; i <= 10; ++i) {
            a.append();
            a.fieldPut(1, Value::integer(i));
            a.fieldPut(2, Value::text("BASE"));
        }
    }
    void TearDown() override { rt::settings() = saved_; }
    test::TempDir dir_;
    std::string path_;
    rt::Settings saved_;
};

TEST_F(Sharing, ThreeProcessesAppendingAtOnceGiveDistinctRecordsAndCleanIndexes) {
    const int kPerChild = 1000;
    std::vector<std::unique_ptr<Child>> children;
    for (int c = 1; c <= 3; ++c) {
        children.push_back(std::make_unique<Child>(
            "appendConcurrently", std::vector<std::string>{path_, std::to_string(c),
                                                           std::to_string(kPerChild)}));
    }
    for (auto& c : children) ASSERT_EQ(c->receive(), 'r');
    for (auto& c : children) c->send('g');
    for (auto& c : children) EXPECT_EQ(c->wait(), 0);

    Workspace ws;
    WorkArea& a = ws.use(path_, "", true, true);
    ASSERT_EQ(a.recCount(), 10u + 3 * kPerChild);
    std::set<int64_t> ids;
    for (uint32_t r = 11; r <= a.recCount(); ++r) {
        a.goTo(r);
        ids.insert(a.fieldGet(1).asInt());
    }
    EXPECT_EQ(ids.size(), 3u * kPerChild);
    EXPECT_EQ(*ids.begin(), 100000);
    EXPECT_EQ(*ids.rbegin(), 300000 + kPerChild - 1);
    ASSERT_TRUE(a.setOrder("ID"));
    EXPECT_TRUE(a.seek(Value::integer(200500)));
    ws.closeAll();
    EXPECT_EQ(test::checkerProblems(path_), std::vector<std::string>{});
    // The header's record count agrees with the file.
    auto f = platform::File::open(path_, platform::Access::ReadOnly, platform::Share::None);
    uint8_t count[4];
    ASSERT_EQ(f->readAt(4, count, 4), 4);
    EXPECT_EQ(count[0] | count[1] << 8 | count[2] << 16 | count[3] << 24, 10 + 3 * kPerChild);
}

TEST_F(Sharing, LocksOfAnotherProcessAreRefusedAtOnce) {
    Child other("lockRecordThenFile", {path_});
    Workspace ws;
    WorkArea& a = ws.use(path_, "", true, false);
    ASSERT_EQ(other.receive(), 'o');
    a.goTo(5);
    ASSERT_EQ(a.fieldGet(2).asText(), "BASE    ");
    other.send('w');
    ASSERT_EQ(other.receive(), 'l');
    EXPECT_FALSE(a.rlock(5));
    EXPECT_FALSE(a.isLocked(5));
    EXPECT_FALSE(a.flock());
    EXPECT_TRUE(a.rlock(6));
    EXPECT_THROW(a.fieldPut(2, Value::text("X")), rt::RuntimeError);  // record 5 is not ours
    a.unlockAll();

    other.send('c');
    ASSERT_EQ(other.receive(), 'f');
    EXPECT_FALSE(a.rlock(7));  // the file lock covers every record
    uint32_t before = a.recCount();
    EXPECT_FALSE(a.append(false));
    EXPECT_TRUE(a.netErr());
    EXPECT_EQ(a.recCount(), before);  // nothing half-appended
    other.send('x');
    EXPECT_EQ(other.wait(), 0);

    // Still positioned on record 5 since before the change: only taking the lock reads it again.
    ASSERT_EQ(a.recno(), 5u);
    EXPECT_EQ(a.fieldGet(2).asText(), "BASE    ");
    ASSERT_TRUE(a.rlock(5));
    EXPECT_EQ(a.fieldGet(2).asText(), "CHANGED ");
    EXPECT_TRUE(a.append(false));
    EXPECT_FALSE(a.netErr());
    EXPECT_EQ(a.recno(), before + 1);
    EXPECT_TRUE(a.isLocked(before + 1));
    EXPECT_TRUE(a.isLocked(5));  // kept: releaseLocks was false
}

TEST_F(Sharing, AKeyAnotherHandleCommitsIsFoundByASeekOfAnAreaOpenedBefore) {
    Workspace first, second;
    WorkArea& a = first.use(path_, "", true, false);
    WorkArea& b = second.use(path_, "", true, false);
    ASSERT_TRUE(a.setOrder("ID"));
    ASSERT_TRUE(a.seek(Value::integer(7)));  // pages of the tag are read (and cached) now
    EXPECT_FALSE(a.seek(Value::integer(4711)));
    ASSERT_TRUE(b.append());
    b.fieldPut(1, Value::integer(4711));
    b.fieldPut(2, Value::text("NEW"));
    EXPECT_FALSE(a.seek(Value::integer(4711)));  // not before its commit
    b.commit();
    ASSERT_TRUE(a.seek(Value::integer(4711)));
    EXPECT_EQ(a.recno(), 11u);
    ASSERT_TRUE(a.setOrder("KODEID"));
    EXPECT_TRUE(a.seek(Value::text("NEW")));
}

// Index pages stay cached between our index locks while the change counter stands still: a
// change of another process, also one that splits the pages we hold, must be seen at our next
// lock, by seeks and by a skip from the entry we stand on.
TEST_F(Sharing, ChangesOfAnotherProcessBetweenTwoOfOurLocksAreSeen) {
    Workspace ws;
    WorkArea& a = ws.use(path_, "", true, false);
    ASSERT_TRUE(a.setOrder("ID"));
    ASSERT_TRUE(a.seek(Value::integer(5)));  // the tag's pages are read and cached now
    EXPECT_FALSE(a.seek(Value::integer(4711)));
    ASSERT_TRUE(a.seek(Value::integer(5)));
    Child other("changeKeysAndAppend", {path_});
    ASSERT_EQ(other.wait(), 0);

    a.skip(1);  // from ID 5 of record 5: the first of the other's 300 records with ID 5
    EXPECT_EQ(a.recno(), 11u);
    EXPECT_EQ(a.fieldGet(1).asInt(), 5);
    ASSERT_TRUE(a.seek(Value::integer(4711)));
    EXPECT_EQ(a.recno(), 6u);
    ASSERT_TRUE(a.seek(Value::integer(1599)));
    EXPECT_EQ(a.recno(), 610u);
    ASSERT_TRUE(a.setOrder("KODEID"));
    EXPECT_TRUE(a.seek(Value::text("OTHER")));
    ASSERT_TRUE(a.setOrder("ID"));
    int64_t previous = 0;
    uint32_t count = 0;
    for (a.goTop(); !a.eof(); a.skip(1), ++count) {
        EXPECT_LE(previous, a.fieldGet(1).asInt());
        previous = a.fieldGet(1).asInt();
    }
    EXPECT_EQ(count, 610u);
}

TEST_F(Sharing, ClosingOneWorkAreaKeepsTheOtherWorkAreasLocks) {
    Workspace ws;
    WorkArea& first = ws.use(path_, "FIRST", true, false);
    WorkArea& second = ws.use(path_, "SECOND", true, false);
    ASSERT_TRUE(first.rlock(3));
    ASSERT_TRUE(second.rlock(4));
    EXPECT_FALSE(second.rlock(3));  // work areas of one process exclude each other too
    ASSERT_TRUE(ws.close("FIRST"));
    EXPECT_EQ(ws.find("FIRST"), nullptr);
    Child probe("probeRecordsThreeAndFour", {path_});
    EXPECT_EQ(probe.wait(), 1) << "record 3 must be free, record 4 still held by SECOND";
    EXPECT_TRUE(second.isLocked(4));
}

TEST_F(Sharing, LocksSitAtTheSchemesOffsetsOnDisk) {
    struct Case {
        const char* what;
        bool ansi;
        bool foxPro;
        uint64_t record5, header, fileStart, indexWrite, indexWriteLength;
    } cases[] = {
        {"OEM table", false, false, 1000000005ull, 1000000000ull, 1000000001ull, 0xFFFEFFFFull,
         0x10001ull},
        {"ANSI table", true, false, 0x80000005ull, 0x80000000ull, 0x80000001ull, 0xFFFEFFFFull,
         0x10001ull},
        {"FoxPro scheme", false, true, 0x7FFFFFF9ull, 0x7FFFFFFEull, 0x77FFFFFFull, 0x7FFFFFFEull,
         1ull},
    };
    std::string cdxPath = dir_.file("SHARED.CDX");
    for (const auto& c : cases) {
        rt::settings().ansi = c.ansi;
        EngineOptions options;
        options.foxProLocks = c.foxPro;
        Workspace ws(options);
        WorkArea& a = ws.use(path_, "", true, false);
        auto probe =
            platform::File::open(path_, platform::Access::ReadWrite, platform::Share::None);
        auto cdxProbe =
            platform::File::open(cdxPath, platform::Access::ReadWrite, platform::Share::None);
        ASSERT_TRUE(a.rlock(5));
        EXPECT_TRUE(probe->rangeLockedByOther(c.record5, 1)) << c.what;
        EXPECT_FALSE(probe->rangeLockedByOther(c.header, 1)) << c.what;
        // Holding the append lock in the probe makes appends refuse, at once.
        ASSERT_TRUE(probe->lockRange(c.header, 1)) << c.what;
        EXPECT_FALSE(a.append(false)) << c.what;
        EXPECT_TRUE(a.netErr());
        probe->unlockRange(c.header, 1);
        a.unlockAll();
        ASSERT_TRUE(a.flock());
        EXPECT_TRUE(probe->rangeLockedByOther(c.fileStart, 1)) << c.what;
        EXPECT_FALSE(probe->rangeLockedByOther(c.header, 1)) << c.what;
        a.unlockAll();
        EXPECT_FALSE(probe->rangeLockedByOther(c.fileStart, 1)) << c.what;
        // While the probe holds the index writer range (gate and pool, or the one byte), a
        // seek cannot read the index: the engine retries briefly and reads once it is free.
        ASSERT_TRUE(cdxProbe->lockRange(c.indexWrite, c.indexWriteLength)) << c.what;
        ASSERT_TRUE(a.setOrder("ID"));
        // Taken before the releasing thread starts, so a late start of this thread cannot
        // shorten the measured wait below the hold.
        const auto started = std::chrono::steady_clock::now();
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cdxProbe->unlockRange(c.indexWrite, c.indexWriteLength);
        });
        EXPECT_TRUE(a.seek(Value::integer(7))) << c.what;
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50))
            << c.what << ": the seek did not wait for the index writer";
        release.join();
    }
}

TEST_F(Sharing, ExclusiveOpenIsRefusedWhileSharedAndTheRefusalIsARuntimeError) {
    Workspace ws;
    ws.use(path_, "", true, false);
    Workspace other;
    try {
        other.use(path_, "", /*shared=*/false, false);
        FAIL() << "exclusive open succeeded while the table is open shared";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.record().operation, "DBUSEAREA");
        EXPECT_EQ(e.record().subSystem, "DBFCDX");
        EXPECT_EQ(e.record().fileName, path_);
        EXPECT_NE(e.record().osCode, 0u);
    }
    EXPECT_TRUE(other.aliases().empty());
}

}  // namespace
}  // namespace zv::engine
