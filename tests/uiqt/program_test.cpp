#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t start(const fs::path& exe) {
    pid_t pid = -1;
    std::string path = exe.string();
    char* argv[] = {path.data(), nullptr};
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// Exit status once the process has ended within `limit`; -1 if it has not. The process is
// asked at least once, also with a limit of 0.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(20ms);
    }
}

bool lockedByOther(const fs::path& file) {
    using namespace zv::platform;
    return !File::open(file.string(), Access::ReadOnly, Share::Exclusive);
}

// The real program, started twice from one folder: the second copy ends at once.
TEST(Program, SecondStartFromTheSameFolderEndsAtOnce) {
    std::string tmpl = (fs::temp_directory_path() / "zvprog-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    fs::copy_file(ZV_PROGRAM, dir / "zovuvu");
    const fs::path lockFile = dir / "VODOVir.fil";

    const pid_t first = start(dir / "zovuvu");
    ASSERT_GT(first, 0);
    bool held = false;
    for (int i = 0; i < 250 && !held; ++i) {
        std::this_thread::sleep_for(20ms);
        held = fs::exists(lockFile) && lockedByOther(lockFile);
    }
    ASSERT_TRUE(held);

    const pid_t second = start(dir / "zovuvu");
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitFor(second, 10s), 0);
    EXPECT_EQ(waitFor(second, 0ms), -1);  // reaped: a second look finds no process
    EXPECT_EQ(waitFor(first, 0ms), -1);  // the first keeps running

    // SIGTERM ends it through its own close (status 0; the signal's default would be 143), the
    // path that releases the lock before the end.
    ::kill(first, SIGTERM);
    EXPECT_EQ(waitFor(first, 10s), 0);
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_FALSE(fs::exists(dir / "VOERROR.LOG"));
    fs::remove_all(dir);
}

}  // namespace
