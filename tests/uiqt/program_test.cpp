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

// Exit status once the process has ended within `limit`; -1 if it has not.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return -1;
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
    EXPECT_EQ(waitFor(first, 0ms), -1);  // the first keeps running

    ::kill(first, SIGTERM);
    EXPECT_NE(waitFor(first, 10s), -1);
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_FALSE(lockedByOther(lockFile));
    EXPECT_FALSE(fs::exists(dir / "VOERROR.LOG"));
    fs::remove_all(dir);
}

}  // namespace
