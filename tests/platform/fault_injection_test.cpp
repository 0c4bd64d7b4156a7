// The write seam: what the observer sees, and crash points taken from the environment in a real
// child process (this test binary run again), with the log a harness reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "spawned_process.h"

namespace zv::platform {
namespace {

namespace fs = std::filesystem;

fs::path makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zvseam-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Five writes and a truncate across two files; the child role of the crash-point test.
void writeSequence(const fs::path& dir) {
    auto a = File::create((dir / "a.bin").string(), Share::None);
    auto b = File::create((dir / "b.bin").string(), Share::None);
    a->writeAt(0, "1", 1);
    b->writeAt(0, "2", 1);
    a->writeAt(1, "3", 1);
    a->sync();
    b->truncate(0);
    a->writeAt(2, "5", 1);
    b->writeAt(0, "6", 1);
}

TEST(FaultSeam, ObserverSeesEveryMutatingCallInOrderAndSyncStateFollows) {
    fs::path dir = makeTempDir();
    std::vector<std::string> seen;
    setFileChangeObserver([&](const FileChange& c) {
        const char* kind = c.kind == FileChangeKind::Write      ? "W"
                           : c.kind == FileChangeKind::Truncate ? "T"
                                                                : "S";
        seen.push_back(std::string(kind) + fs::path(c.path).filename().string() + "@" +
                       std::to_string(c.offset) + "+" + std::to_string(c.length));
    });
    uint64_t before = fileWriteCount();
    writeSequence(dir);
    clearFileChangeObserver();
    EXPECT_EQ(seen, (std::vector<std::string>{"Wa.bin@0+1", "Wb.bin@0+1", "Wa.bin@1+1",
                                              "Sa.bin@0+0", "Tb.bin@0+0", "Wa.bin@2+1",
                                              "Wb.bin@0+1"}));
    EXPECT_EQ(fileWriteCount() - before, 6u);  // syncs are not counted

    auto f = File::open((dir / "a.bin").string(), Access::ReadWrite, Share::None);
    EXPECT_FALSE(f->hasUnsyncedWrites());
    f->writeAt(0, "x", 1);
    EXPECT_TRUE(f->hasUnsyncedWrites());
    ASSERT_TRUE(f->sync());
    EXPECT_FALSE(f->hasUnsyncedWrites());
    f.reset();  // Windows removes no folder with a file open in it
    fs::remove_all(dir);
}

TEST(FaultSeam, EnvironmentCrashPointStopsTheChildBeforeThatWriteAndLogsTheOnesBefore) {
    if (const char* role = std::getenv("ZV_SEAM_TEST_CHILD")) {
        writeSequence(role);
        std::_Exit(0);
    }
    struct Case {
        int crashAt;
        int status;
        std::string a, b;
        int logged;
    } cases[] = {
        {1, kCrashExitCode, "", "", 0},
        {3, kCrashExitCode, "1", "2", 2},
        {5, kCrashExitCode, "13", "", 4},  // the truncate ran, the write after it did not
        {6, kCrashExitCode, "135", "", 5},
        {0, 0, "135", "6", 6},  // no crash point: the log counts every write of the run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("crash at " + std::to_string(c.crashAt));
        fs::path dir = makeTempDir();
        fs::path log = dir / "writes.log";
        testsupport::SpawnedProcess child(
            testsupport::currentProgram(), {"--gtest_filter=FaultSeam.EnvironmentCrashPoint*"},
            {.environment = {{"ZV_SEAM_TEST_CHILD", dir.string()},
                             {"ZV_CRASH_AT_WRITE", std::to_string(c.crashAt)},
                             {"ZV_CRASH_AT_WRITE_LOG", log.string()}}});
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.wait(), c.status);
        EXPECT_EQ(slurp(dir / "a.bin"), c.a);
        EXPECT_EQ(slurp(dir / "b.bin"), c.b);
        std::istringstream lines(slurp(log));
        std::string line;
        int n = 0;
        while (std::getline(lines, line)) {
            ++n;
            EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(n));
        }
        EXPECT_EQ(n, c.logged);
        if (c.logged >= 4) {
            std::istringstream all(slurp(log));
            for (int i = 0; i < 4; ++i) std::getline(all, line);
            EXPECT_EQ(line, "4\ttruncate\t" + (dir / "b.bin").string() + "\t0\t0");
        }
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace zv::platform
