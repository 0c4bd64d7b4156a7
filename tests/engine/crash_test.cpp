// Crash at every write: a child process runs a fixed sequence of engine operations on a copy of
// the order-header fixture (an append with keys, a key change that splits index pages, a delete)
// and stops dead just before its N-th file write, for every N. After each crash the index is
// checked as the package would find it, then a writable open runs recovery, and then every tag
// must be sound with every record findable by its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "child_entry.h"
#include "import/engine/workspace.h"
#include "platform/fault_injection.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"
#include "table_check.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;
namespace fs = std::filesystem;

void runSequence(const std::string& table, const EngineOptions& options) {
    Workspace ws(options);
    WorkArea& a = ws.use(table, "", true, false);
    ASSERT_TRUE(a.append());
    a.fieldPut(a.fieldPos("ID"), Value::integer(99001));
    a.fieldPut(a.fieldPos("NO"), Value::integer(4242));
    a.fieldPut(a.fieldPos("TANGGAL"), Value::date(rt::Date::fromYmd(2026, 12, 12)));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(777777));
    a.commit();

    // KVSO_ID 1 lands in a full leaf: the change splits it.
    a.goTo(10);
    ASSERT_TRUE(a.rlock(10));
    a.fieldPut(a.fieldPos("KVSO_ID"), Value::integer(1));
    a.fieldPut(a.fieldPos("NO"), Value::integer(5000));
    a.commit();

    a.goTo(20);
    ASSERT_TRUE(a.rlock(20));
    a.deleteRecord();
    a.unlockAll();
    ws.closeAll();
}

// args: table, journal folder, N: runs the sequence and stops dead before its N-th write.
ZV_CHILD_ENTRY(crashedSequence) {
    rt::settings().ansi = false;
    EngineOptions options;
    options.journalFolder = args[1];
    platform::setCrashAtWrite(platform::fileWriteCount() + std::stoull(args[2]));
    runSequence(args[0], options);
    return 0;
}

constexpr uint32_t kAppended = 341;  // the fixture holds 340 records

struct Copy {
    std::string table;
    std::string journals;
};

Copy freshCopy(const test::TempDir& dir, const std::string& name) {
    fs::path folder = dir.path() / name;
    fs::create_directories(folder / "journal");
    for (const char* ext : {".KVX", ".CDX"}) {
        fs::copy_file(test::fixtureRoot() / "ST_DB" / (std::string("S_SALORD") + ext),
                      folder / (std::string("S_SALORD") + ext));
        fs::permissions(folder / (std::string("S_SALORD") + ext), fs::perms::owner_write,
                        fs::perm_options::add);
    }
    return {(folder / "S_SALORD.KVX").string(), (folder / "journal").string()};
}

struct Check {
    bool usable = true;              // every tree sound, as the checker sees it
    std::set<uint32_t> unfound;      // records whose key a seek does not find, in some tag
    std::vector<std::string> lines;  // what the checker found wrong
};

Check check(const std::string& table) {
    Check c;
    try {
        for (const auto& r : tools::checkTable(table)) {
            c.usable &= r.structureOk;
            if (!r.ok) c.lines.push_back(r.line());
            for (const std::string& p : r.problems) {
                unsigned recno = 0;
                if (std::sscanf(p.c_str(), "record %u: its key is not in the tag", &recno) == 1)
                    c.unfound.insert(recno);
            }
        }
    } catch (const rt::RuntimeError& e) {
        c.usable = false;
        c.lines.push_back(e.what());
    }
    return c;
}

bool isCdx(const platform::FileChange& w) {
    return fs::path(w.path).extension() == ".CDX";
}
bool isCounter(const platform::FileChange& w) {
    return isCdx(w) && w.offset == 8 && w.length == 4;
}

// Whether a crash just before write `n` (1-based) falls inside one index change that writes
// more than one page: a page of it written, another still to come.
bool insideMultiPageChange(const std::vector<platform::FileChange>& writes, size_t n) {
    bool doneBefore = false, pendingAfter = false;
    for (size_t i = n - 1; i-- > 0;) {
        if (isCounter(writes[i])) break;
        doneBefore |= isCdx(writes[i]);
    }
    for (size_t i = n - 1; i < writes.size(); ++i) {
        if (isCounter(writes[i])) break;
        pendingAfter |= isCdx(writes[i]);
    }
    return doneBefore && pendingAfter;
}

TEST(CrashPoints, EveryWriteOfAppendKeyChangeAndDeleteIsRecovered) {
    rt::Settings saved = rt::settings();
    rt::settings().ansi = false;
    test::TempDir dir;

    // A run without a crash tells the writes, in order, and that a page split is among them.
    Copy dry = freshCopy(dir, "dry");
    const uint64_t cdxSize = fs::file_size(fs::path(dry.table).replace_extension(".CDX"));
    std::vector<platform::FileChange> writes;
    platform::setFileChangeObserver([&](const platform::FileChange& c) {
        if (c.kind != platform::FileChangeKind::Sync) writes.push_back(c);
    });
    {
        EngineOptions options;
        options.journalFolder = dry.journals;
        runSequence(dry.table, options);
    }
    platform::clearFileChangeObserver();
    ASSERT_TRUE(std::any_of(writes.begin(), writes.end(), [&](const auto& w) {
        return isCdx(w) && w.offset >= cdxSize;
    })) << "the key change no longer splits a page";
    ASSERT_TRUE(check(dry.table).lines.empty());

    // One row per crash point: what the package would find, and what recovery said.
    std::vector<size_t> unusable, needsMending;
    for (size_t n = 1; n <= writes.size() + 1; ++n) {
        const std::string where =
            n <= writes.size() ? fs::path(writes[n - 1].path).filename().string() + " @" +
                                     std::to_string(writes[n - 1].offset)
                               : "no crash";
        SCOPED_TRACE("crash before write " + std::to_string(n) + " (" + where + ")");
        Copy copy = freshCopy(dir, "n" + std::to_string(n));
        EngineOptions options;
        options.journalFolder = copy.journals;
        ASSERT_EQ(testsupport::runChild("crashedSequence",
                                        {copy.table, options.journalFolder, std::to_string(n)}),
                  n <= writes.size() ? platform::kCrashExitCode : 0);

        Check before = check(copy.table);
        // Only the appended record may lack its keys (until its commit): every other record,
        // the one whose keys change included, is found by the key its bytes hold.
        before.unfound.erase(kAppended);
        EXPECT_EQ(before.unfound, std::set<uint32_t>{});
        if (!before.usable) {
            unusable.push_back(n);
            EXPECT_TRUE(insideMultiPageChange(writes, n))
                << "unusable index outside a multi-page change: " << before.lines.front();
        }
        if (!before.lines.empty()) needsMending.push_back(n);

        std::vector<std::string> notices;
        {
            Workspace ws(options);
            ws.setNoticeSink([&](const std::string& text) { notices.push_back(text); });
            ws.use(copy.table, "", true, false);
        }
        Check after = check(copy.table);
        EXPECT_EQ(after.lines, std::vector<std::string>{});
        if (!before.lines.empty()) {
            EXPECT_EQ(notices.size(), 1u);
        }
        for (const std::string& text : notices)
            EXPECT_NE(text.find("interrupted write"), std::string::npos) << text;
        EXPECT_TRUE(fs::is_empty(copy.journals));
        fs::remove_all(fs::path(copy.table).parent_path());
    }
    auto list = [](const std::vector<size_t>& points) {
        std::string s;
        for (size_t p : points) s += (s.empty() ? "" : " ") + std::to_string(p);
        return s.empty() ? "none" : s;
    };
    std::printf("crash points: %zu writes; unusable before recovery: %s; mended: %s\n",
                writes.size(), list(unusable).c_str(), list(needsMending).c_str());
    rt::settings() = saved;
}

}  // namespace
}  // namespace zv::engine
