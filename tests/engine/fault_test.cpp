// Failed writes in the middle of changes, injected by the operating system: a child process
// runs with a file-size limit, so every write past it fails (EFBIG) wherever it falls, in the
// table or in its index. Each limit in a range is tried; afterwards the files must hold a sound
// state once the next writable open has run recovery: every tag clean, and nothing reported as
// written that is not.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "import/engine/workspace.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;
namespace fs = std::filesystem;

// Appends records with long keys until a write fails; *done = appends committed before it.
// Returns 0 after a write error raised as the run-time error, 1 when no write failed, other
// values for other outcomes.
int appendUntilFailure(const std::string& path, rlim_t limit, const EngineOptions& options,
                       int* done) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    Workspace ws(options);
    WorkArea& a = ws.use(path, "", true, false);
    try {
        for (int i = 0; i < 2000; ++i) {
            if (!a.append()) return 3;
            a.fieldPut(1, Value::integer(i));
            a.fieldPut(2, Value::text("K" + std::to_string(1000000 - i * 7919 % 1000000)));
            a.commit();
            ++*done;
        }
    } catch (const rt::RuntimeError& e) {
        return e.record().genCode == rt::GenCode::Write ? 0 : 4;
    }
    return 1;
}

TEST(FaultInjection, WriteFailuresAtAnyPointLeaveSoundIndexes) {
    rt::Settings saved = rt::settings();
    rt::settings().ansi = false;
    test::TempDir dir;
    EngineOptions options;
    options.journalFolder = dir.path().string();
    std::string seed = dir.file("SEED.KVX");
    {
        Workspace ws;
        ws.create(seed, {{"ID", 'N', 6, 0}, {"KODE", 'C', 40, 0}});
        WorkArea& a = ws.use(seed, "", false, false);
        TagDef id, kode;
        id.name = "ID", id.key = "ID";
        kode.name = "KODE", kode.key = "KODE";
        a.addTag(id);
        a.addTag(kode);
    }
    int failuresSeen = 0;
    for (rlim_t limit = 4096; limit <= 4096 * 8; limit += 512) {
        std::string base = dir.file("T" + std::to_string(limit));
        fs::copy_file(seed, base + ".KVX");
        fs::copy_file(dir.file("SEED.CDX"), base + ".CDX");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            int done = 0;
            int rc = appendUntilFailure(base + ".KVX", limit, options, &done);
            (void)!::write(fds[1], &done, sizeof done);
            ::_exit(rc);
        }
        int done = -1;
        ASSERT_EQ(::read(fds[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
        ::close(fds[0]);
        ::close(fds[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << limit;
        int rc = WEXITSTATUS(status);
        ASSERT_LE(rc, 1) << "limit " << limit << ": unexpected outcome " << rc;
        if (rc == 0) ++failuresSeen;
        {
            // A record appended but never committed has no keys until recovery gives them.
            Workspace writer(options);
            writer.use(base + ".KVX", "", true, false);
        }
        EXPECT_EQ(test::checkerProblems(base + ".KVX"), std::vector<std::string>{})
            << "limit " << limit;
        // Every append reported done is there and found by its key.
        Workspace ws;
        WorkArea& a = ws.use(base + ".KVX", "", true, true);
        EXPECT_GE(a.recCount(), static_cast<uint32_t>(done)) << "limit " << limit;
        ASSERT_TRUE(a.setOrder("ID"));
        for (int i = 0; i < done; ++i) ASSERT_TRUE(a.seek(Value::integer(i))) << limit << " " << i;
    }
    EXPECT_GT(failuresSeen, 0);
    rt::settings() = saved;
}

}  // namespace
}  // namespace zv::engine
