// The zovuvu program on the console: settings stored by its option, one cycle with --once and
// its exit status, and a termination signal that stops the schedule and ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "import/engine/table.h"
#include "import/engine/workspace.h"
#include "importer_fixture.h"

extern char** environ;

namespace zv::testing {
namespace {

namespace fs = std::filesystem;

// A child process with its standard output and error collected in files.
class Program {
  public:
    Program(const std::string& exe, const std::vector<std::string>& args, const std::string& dir)
        : out_(dir + "/out.txt"), err_(dir + "/err.txt") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 when it did not end within `limit`.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    std::string out() const { return slurp(out_); }
    std::string err() const { return slurp(err_); }

  private:
    static std::string slurp(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return {};
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
        return text;
    }
    pid_t pid_ = 0;
    std::string out_, err_;
};

class ConsoleProgramTest : public ImporterFixture {
  protected:
    void SetUp() override {
        makeDatabase({.orders = 3, .linesPerOrder = 1});
        exe = folder + "/zovuvu";
        fs::copy_file(ZV_PROGRAM, exe);
        Program settings(exe, {"--settings", folder, "5"}, folder);
        ASSERT_EQ(settings.wait(), 0) << settings.err();
    }
    std::string exe;
};

TEST_F(ConsoleProgramTest, OnceImportsTheOrdersAndExitsZero) {
    server->queueOrders({orderFromJson(orderJson(60001, 2)), orderFromJson(orderJson(60002, 1))});
    Program run(exe, {"--console", "--once"}, folder);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_NE(run.out().find("  Get SO Records: 2\n"), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("  Update SO Records: 2\n"), std::string::npos) << run.out();
    EXPECT_EQ(readTable(stdb() + "S_SALORD.KVX").size(), 5u);
}

TEST_F(ConsoleProgramTest, LongCycleReportsItsProgressEveryThousandOrders) {
    std::vector<demo::OrderRef> orders;
    for (uint32_t id = 60001; id <= 62100; ++id) orders.push_back(orderFromJson(orderJson(id, 1)));
    server->queueOrders(orders);
    Program run(exe, {"--console", "--once"}, folder);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::string out = run.out();
    const size_t first = out.find("  Importing 1000 of 2100\n");
    const size_t second = out.find("  Importing 2000 of 2100\n");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, out.find("  Update SO Records: 2100\n"));
    EXPECT_EQ(out.find("Importing 1 of"), std::string::npos);  // every thousand only
}

TEST_F(ConsoleProgramTest, OnceExitsOneWhenTheCycleReportsAnError) {
    server->replyNextWith("Warning: the shop is closed");
    Program run(exe, {"--console", "--once"}, folder);
    EXPECT_EQ(run.wait(), 1);
    EXPECT_NE(run.out().find("  ERROR: "), std::string::npos) << run.out();
}

// A script's single run is protected as the schedule is: the verifier's whole pass runs before
// the cycle, so a table whose index lost a record's key is neither written nor acknowledged.
TEST_F(ConsoleProgramTest, OnceChecksTheTablesFirstAndWritesNothingIntoADamagedOne) {
    const std::string salord = stdb() + "S_SALORD.KVX";
    uint64_t at = 0;
    {
        engine::Workspace ws;
        const engine::DbfHeader& h = ws.use(salord, "", true, true).table().header();
        at = h.recordOffset(2) + h.field("KVSO_ID")->offset;
    }
    std::FILE* f = std::fopen(salord.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    std::fputs("     59999", f);  // header 2's server id changed behind its index
    std::fclose(f);
    const auto size = fs::file_size(salord);
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    Program run(exe, {"--console", "--once"}, folder);
    EXPECT_EQ(run.wait(), 1) << run.out() << run.err();
    EXPECT_NE(run.out().find("ERROR: S_SALORD.KVX, tag KVSO_ID is damaged: record 2: its key is "
                             "not in the tag. Reindex S_SALORD in the accounting package"),
              std::string::npos)
        << run.out();
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u);
    EXPECT_EQ(fs::file_size(salord), size);
}

TEST_F(ConsoleProgramTest, TerminationSignalStopsAndEndsWithZero) {
    Program run(exe, {"--console"}, folder);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.out().find("No new record") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 0) << run.out() << run.err();
    // It ended through the window's own close (the exit question, answered on the console), the
    // path after which start-up releases the instance lock; a killed process would not say this.
    EXPECT_NE(run.err().find("VU-Voda Export: Exit RE-ZA Zovuvu ? Yes\n"), std::string::npos)
        << run.err();
    // A second run gets through.
    Program again(exe, {"--console", "--once"}, folder);
    EXPECT_EQ(again.wait(), 0) << again.out() << again.err();
}

// The tray program (on the offscreen platform) at the end of a session: SIGTERM in the middle of
// a cycle stops the schedule, the cycle writes and acknowledges every order, the program ends
// with status 0 through its own close.
TEST_F(ConsoleProgramTest, TrayProgramFinishesTheCycleOnSigtermAndExitsZero) {
    std::vector<demo::OrderRef> orders;
    for (uint32_t id = 60001; id <= 63000; ++id) orders.push_back(orderFromJson(orderJson(id, 1)));
    server->queueOrders(orders);
    const auto headers = fs::path(stdb()) / "S_SALORD.KVX";
    const auto before = fs::file_size(headers);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Program run(exe, {}, folder);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::file_size(headers) == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(fs::file_size(headers), before) << "the cycle did not start";
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.err();
    EXPECT_EQ(server->queue().pending().size(), 0u);
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 1u);
    EXPECT_EQ(readTable(stdb() + "S_SALORD.KVX").size(), 3003u);
    EXPECT_FALSE(fs::exists(folder + "/VOERROR.LOG"));
}

// Without a usable stored location nothing could ever start: the program says what is missing
// and how to store it, and ends at once with status 1, with or without --once.
TEST(ConsoleProgramWithoutSettings, SaysWhatIsMissingAndEndsAtOnce) {
    std::string tmpl = (fs::temp_directory_path() / "zvconsole-XXXXXX").string();
    const std::string dir = ::mkdtemp(tmpl.data());
    const std::string exe = dir + "/zovuvu";
    fs::copy_file(ZV_PROGRAM, exe);
    const struct {
        std::vector<std::string> args;
        const char* missing;
    } cases[] = {
        {{"--console", "--once"}, "Empty Location of VU-Voda Data!"},
        {{"--console"}, "Empty Location of VU-Voda Data!"},
    };
    for (const auto& c : cases) {
        Program run(exe, c.args, dir);
        EXPECT_EQ(run.wait(std::chrono::seconds(10)), 1) << c.args.size();
        EXPECT_NE(run.err().find(c.missing), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("zovuvu --settings LOCATION MINUTES"), std::string::npos)
            << run.err();
    }
    // A stored location that has gone away is named with its path.
    fs::create_directories(dir + "/acc/ST_DB");
    Program store(exe, {"--settings", dir + "/acc", "5"}, dir);
    ASSERT_EQ(store.wait(), 0) << store.err();
    fs::remove_all(dir + "/acc");
    Program run(exe, {"--console"}, dir);
    EXPECT_EQ(run.wait(std::chrono::seconds(10)), 1);
    EXPECT_NE(run.err().find("System Could Not Find Location of VU-Voda Data ! ( " + dir +
                             "/acc/ST_DB/ )"),
              std::string::npos)
        << run.err();
    fs::remove_all(dir);
}

TEST_F(ConsoleProgramTest, SettingsOptionReportsATableThatCannotBeOpened) {
    {
        std::FILE* f = std::fopen((folder + "/VODOVIR.DAT").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a table", f);
        std::fclose(f);
    }
    Program run(exe, {"--settings", folder, "5"}, folder);
    EXPECT_EQ(run.wait(), 1);
    EXPECT_NE(run.err().find("Settings not stored: "), std::string::npos) << run.err();
    EXPECT_NE(run.err().find("VODOVIR.DAT"), std::string::npos) << run.err();
}

TEST_F(ConsoleProgramTest, SettingsOptionRefusesAMissingDataFolder) {
    Program run(exe, {"--settings", folder + "/nowhere", "5"}, folder);
    EXPECT_EQ(run.wait(), 1);
    EXPECT_NE(run.err().find("System Could Not Find Location of VU-Voda Data ! ( "),
              std::string::npos);
}

}  // namespace
}  // namespace zv::testing
