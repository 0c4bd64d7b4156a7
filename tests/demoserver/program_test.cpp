// zvdemoserver as scripts run it: a child process that names its port on the first line, serves
// the orders it generated, logs each request and ends cleanly on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "server_client.h"

namespace zv::demo {
namespace {

// The program as a child process with its standard output on a pipe; killed if still running
// when the test ends.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            std::string program = ZV_DEMOSERVER_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next output line, without its line feed; "" at the end of output or after 10 s.
    std::string line() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string text = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Sends the signal and returns the exit status (-1 when it did not exit normally).
    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

TEST(ProgramTest, NamesItsPortServesItsOrdersAndStopsOnSignal) {
    Child server({"--generate", "3", "--seed", "9", "--date", "2026-03-02", "--first-id", "700"});
    const std::string first = server.line();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(listening on (127\.0\.0\.1:\d+))")))
        << first;
    EXPECT_EQ(server.line(), "3 orders pending");

    auto importer = test::importerFor(m[1].str(), 12, 3);
    auto reply = test::parseReply(test::requestOrders(*importer));
    ASSERT_TRUE(reply);
    EXPECT_EQ(test::replyIds(*reply), (std::vector<uint32_t>{700, 701, 702}));
    EXPECT_EQ(test::acknowledge(*importer, {700, 701, 702}), "Ok:3");
    EXPECT_EQ(test::requestOrders(*importer), "Ok:0");

    EXPECT_NE(server.line().find("/kvphp/getsalord.php DATAID=12 DBVERSI=3 sent 3"),
              std::string::npos);
    EXPECT_NE(server.line().find("IDS=700, 701, 702 taken 3"), std::string::npos);
    EXPECT_NE(server.line().find("nothing pending: Ok:0"), std::string::npos);

    importer.reset();  // the importer's kept connection goes first
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_EQ(server.line(), "stopped");
}

TEST(ProgramTest, AWrongOptionEndsWithStatusTwo) {
    Child server({"--generate", "many"});
    EXPECT_EQ(server.line(), "");  // the reason and the usage go to standard error
    EXPECT_EQ(server.stop(0), 2);
}

}  // namespace
}  // namespace zv::demo
