// What the engine does when the index and the table disagree or a write was cut short: drift is
// raised and the table refused for the rest of the Workspace, a close while unwinding reports
// instead of terminating, and recovery mends by keys when another process wrote the index after
// the crash (so the journal's page images may not be put back).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "child_entry.h"
#include "import/engine/journal.h"
#include "import/engine/workspace.h"
#include "platform/file.h"
#include "platform/fault_injection.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;
namespace fs = std::filesystem;

class Recovery : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rt::settings();
        rt::settings().ansi = false;
        db_ = test::copyFixtureDb(dir_);
        fs::create_directories(dir_.path() / "journal");
        options_.journalFolder = (dir_.path() / "journal").string();
    }
    void TearDown() override { rt::settings() = saved_; }

    std::string salord() const { return (db_ / "S_SALORD.KVX").string(); }
    // Changes record 2's KVSO_ID in the table bytes only, as a foreign write behind the index.
    void changeBehindTheIndex() {
        uint32_t offset = 0;
        {
            Workspace ws(options_);
            WorkArea& a = ws.use(salord(), "", true, true);
            offset = a.fieldInfo(a.fieldPos("KVSO_ID")).offset;
        }
        const long headerLength = 1314, recordLength = 674;  // from the fixture manifest
        std::fstream f(salord(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(headerLength + recordLength + offset);
        f.write("   4444444", 10);
    }
    test::TempDir dir_;
    fs::path db_;
    EngineOptions options_;
    rt::Settings saved_;
};

TEST_F(Recovery, AMissingOldKeyIsDriftThatRefusesTheTableAndIsTakenBack) {
    changeBehindTheIndex();
    const std::vector<std::string> before = test::checkerProblems(salord());
    ASSERT_FALSE(before.empty());

    Workspace ws(options_);
    WorkArea& a = ws.use(salord(), "", true, false);
    a.goTo(2);
    ASSERT_TRUE(a.rlock(2));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(5555));
    try {
        a.commit();
        FAIL() << "drift was passed over";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.record().genCode, rt::GenCode::Corruption);
        EXPECT_NE(e.record().description.find("S_SALORD"), std::string::npos);
        EXPECT_NE(e.record().description.find("tag KVSO_ID"), std::string::npos);
        EXPECT_NE(e.record().description.find("index does not match the table"),
                  std::string::npos);
    }
    ASSERT_TRUE(ws.damaged(salord()));

    // Every further write to the table is refused, in any work area of this Workspace.
    WorkArea& other = ws.use(salord(), "OTHER", true, false);
    other.goTo(3);
    ASSERT_TRUE(other.rlock(3));
    EXPECT_THROW(other.fieldPut(other.fieldPos("PEL_NAMA"), Value::text("x")), rt::RuntimeError);
    EXPECT_THROW(other.append(), rt::RuntimeError);
    ws.closeAll();

    // Taken back: the new key did not stay, the record kept its bytes; nothing new is wrong.
    EXPECT_EQ(test::checkerProblems(salord()), before);
    Workspace reader(options_);
    WorkArea& r = reader.use(salord(), "", true, true);
    ASSERT_TRUE(r.setOrder("KVSO_ID"));
    EXPECT_FALSE(r.seek(Value::integer(5555)));
}

TEST_F(Recovery, AFailedCommitWhileUnwindingIsANoticeNotATermination) {
    changeBehindTheIndex();
    std::vector<std::string> notices;
    try {
        Workspace ws(options_);
        ws.setNoticeSink([&](const std::string& text) { notices.push_back(text); });
        WorkArea& a = ws.use(salord(), "", true, false);
        a.goTo(2);
        ASSERT_TRUE(a.rlock(2));
        a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(5555));
        throw std::runtime_error("the caller's own failure");  // the commit runs while unwinding
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the caller's own failure");
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be written on closing"), std::string::npos);
    EXPECT_NE(notices[0].find("index does not match the table"), std::string::npos);
}

void changeRecordTen(WorkArea& a) {
    a.goTo(10);
    ASSERT_TRUE(a.rlock(10));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(123456));
    a.commit();
}

// args: table, journal folder, N: the change of record 10, stopped dead before its N-th write.
ZV_CHILD_ENTRY(crashedChangeOfRecordTen) {
    rt::settings().ansi = false;
    EngineOptions options;
    options.journalFolder = args[1];
    Workspace ws(options);
    WorkArea& a = ws.use(args[0], "", true, false);
    platform::setCrashAtWrite(platform::fileWriteCount() + std::stoull(args[2]));
    changeRecordTen(a);
    return 0;
}

TEST_F(Recovery, AfterAnotherWriterMovedTheCounterTheStaleKeyIsMendedByKey) {
    // Find the write of record 10's bytes in its key change: the new key is in by then.
    auto change = changeRecordTen;
    uint64_t recordWrite = 0;
    {
        test::TempDir dryDir;
        fs::path dryDb = test::copyFixtureDb(dryDir);
        Workspace ws(options_);
        WorkArea& a = ws.use((dryDb / "S_SALORD.KVX").string(), "", true, false);
        const uint64_t start = platform::fileWriteCount();
        uint64_t n = 0;
        platform::setFileChangeObserver([&](const platform::FileChange& c) {
            if (c.kind == platform::FileChangeKind::Sync) return;
            ++n;
            if (!recordWrite && fs::path(c.path).extension() == ".KVX" && c.length == 674)
                recordWrite = n;
        });
        change(a);
        platform::clearFileChangeObserver();
        ASSERT_EQ(platform::fileWriteCount() - start, n);
    }
    ASSERT_GT(recordWrite, 0u);

    ASSERT_EQ(testsupport::runChild("crashedChangeOfRecordTen",
                                    {salord(), options_.journalFolder, std::to_string(recordWrite)}),
              platform::kCrashExitCode);
    ASSERT_FALSE(test::checkerProblems(salord()).empty());  // the new key is there, extra

    {
        // Another program writes the index meanwhile; it knows nothing of our journal.
        EngineOptions foreign;
        foreign.journalFolder = dir_.file("elsewhere");
        fs::create_directories(foreign.journalFolder);
        Workspace ws(foreign);
        WorkArea& a = ws.use(salord(), "", true, false);
        a.goTo(30);
        ASSERT_TRUE(a.rlock(30));
        a.fieldPut(a.fieldPos("NO"), Value::integer(777));
        a.commit();
    }

    std::vector<std::string> notices;
    {
        Workspace ws(options_);
        ws.setNoticeSink([&](const std::string& text) { notices.push_back(text); });
        ws.use(salord(), "", true, false);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("record 10: 0 key(s) put in, 1 stale key(s) taken out)"),
              std::string::npos)
        << notices[0];  // by key: no page put back over the other writer's change
    EXPECT_EQ(test::checkerProblems(salord()), std::vector<std::string>{});
    Workspace reader(options_);
    WorkArea& r = reader.use(salord(), "", true, true);
    ASSERT_TRUE(r.setOrder("KVSO_ID"));
    EXPECT_FALSE(r.seek(Value::integer(123456)));
    ASSERT_TRUE(r.setOrder("NO"));
    r.goTo(30);
    EXPECT_EQ(r.fieldGet(r.fieldPos("NO")).asInt(), 777);
    EXPECT_TRUE(fs::is_empty(options_.journalFolder));
}

// A change interrupted after its writes, whose journal names two writes to the same bytes of
// the index (`before` to `first`, then `first` to `last`); then `meddle` acts on the index file
// as another program might. Returns the one notice of the next writable open.
std::string recoverAfter(const EngineOptions& options, const fs::path& db,
                         const std::function<void(platform::File&, uint64_t at)>& meddle,
                         std::string* bytesAfter) {
    const std::string salord = (db / "S_SALORD.KVX").string();
    auto cdx = platform::File::open((db / "S_SALORD.CDX").string(), platform::Access::ReadWrite,
                                    platform::Share::None);
    EXPECT_TRUE(cdx);
    const uint64_t size = *cdx->size();
    const uint64_t at = 512 + 400;  // unused bytes of the file header's expression pool
    uint8_t counter[4];
    EXPECT_EQ(cdx->readAt(8, counter, 4), 4);
    std::string before(16, '\0'), first(16, 'M'), last(16, 'Z');
    EXPECT_EQ(cdx->readAt(at, before.data(), before.size()), 16);
    {
        Journal journal(options.journalFolder, salord, false);
        const std::vector<TagKey> unchanged(3);
        journal.beginChange(1, counter[0] | counter[1] << 8 | counter[2] << 16 | counter[3] << 24,
                            size, &unchanged, unchanged, "DBCOMMIT");
        auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
        journal.addImage(at, bytes(before), bytes(first), before.size());
        journal.addImage(at, bytes(first), bytes(last), first.size());
        journal.flush();
    }  // the writer dies here: its journal stays, naming record 1
    EXPECT_TRUE(cdx->writeAt(at, last.data(), last.size()));
    meddle(*cdx, at);

    std::vector<std::string> notices;
    {
        Workspace ws(options);
        ws.setNoticeSink([&](const std::string& text) { notices.push_back(text); });
        ws.use(salord, "", true, false);
    }
    bytesAfter->assign(16, '\0');
    EXPECT_EQ(cdx->readAt(at, bytesAfter->data(), bytesAfter->size()), 16);
    if (bytesAfter->compare(before) == 0) *bytesAfter = "as before the change";
    EXPECT_EQ(notices.size(), 1u);
    return notices.empty() ? "" : notices[0];
}

// Two writes of one change to the same bytes leave two before-images of them: put back newest
// first, the bytes end as they were before the change, not as the first write left them. Not
// every program that shares the index may advance its change counter: when the bytes the change
// wrote are no longer there, or the file grew past the change, another program has written
// since, and the pages are left as they are.
TEST_F(Recovery, BeforeImagesArePutBackNewestFirstUnlessAnotherProgramWroteSince) {
    struct Case {
        const char* name;
        std::function<void(platform::File&, uint64_t)> meddle;
        const char* notice;
        const char* bytes;
    };
    const Case cases[] = {
        {"nobody", [](platform::File&, uint64_t) {}, "1 index page(s) put back",
         "as before the change"},
        {"bytes rewritten",
         [](platform::File& f, uint64_t at) { ASSERT_TRUE(f.writeAt(at, "YYYYYYYYYYYYYYYY", 16)); },
         "left as they are", "YYYYYYYYYYYYYYYY"},
        {"file grown",
         [](platform::File& f, uint64_t) {
             const std::string page(512, '\0');
             ASSERT_TRUE(f.writeAt(*f.size(), page.data(), page.size()));
         },
         "left as they are", "ZZZZZZZZZZZZZZZZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path db = test::copyFixtureDb(dir);
        fs::create_directories(dir.path() / "journal");
        options_.journalFolder = (dir.path() / "journal").string();
        std::string bytes;
        const std::string notice = recoverAfter(options_, db, c.meddle, &bytes);
        EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_TRUE(fs::is_empty(options_.journalFolder));
    }
}

}  // namespace
}  // namespace zv::engine
