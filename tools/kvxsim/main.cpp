// kvxsim: N users of the accounting package entering sales orders into the tables of ST_DB, each
// in its own process (see package_user.h for what one user does and prints). Prints "ready" once
// every user has opened the tables; with --wait-go they then start together on a line from
// standard input. Ends with one "kvxsim <user> done ..." line per user; exit code 0 when every
// user ran to its end, 3 when one failed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "package_user.h"
#include "sim_options.h"

namespace {
using zv::tools::PackageUser;
using zv::tools::SimOptions;

// The body of one user's process; `ready` and `go` are its ends of the start pipes.
int runUser(const SimOptions& options, int user, int ready, int go) {
    try {
        PackageUser package(options, user);
        char byte = 'r';
        if (::write(ready, &byte, 1) != 1) return 3;
        ::close(ready);
        [[maybe_unused]] ssize_t closed = ::read(go, &byte, 1);  // returns at the start
        ::close(go);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
        while (options.orders > 0 ? package.tally().orders < options.orders
                                  : std::chrono::steady_clock::now() < until) {
            package.step();
            if (options.pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options.pauseMs));
        }
        const PackageUser::Tally& t = package.tally();
        std::printf("kvxsim %d done orders=%d edits=%d deletes=%d busy=%d\n", user, t.orders,
                    t.edits, t.deletes, t.busy);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::printf("kvxsim %d error %s\n", user, e.what());
        std::fflush(stdout);
        return 3;
    }
}
}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!zv::tools::parseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kvxsim: %s\n%s", error.c_str(), zv::tools::kSimUsage);
        return 2;
    }
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return 3;
    std::fflush(stdout);
    for (int user = 1; user <= options.writers; ++user) {
        const pid_t pid = ::fork();
        if (pid < 0) return 3;
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            std::_Exit(runUser(options, user, ready[1], go[0]));
        }
    }
    ::close(ready[1]);
    ::close(go[0]);
    int started = 0;
    for (char byte; started < options.writers && ::read(ready[0], &byte, 1) == 1;) ++started;
    ::close(ready[0]);
    std::printf("ready\n");
    std::fflush(stdout);
    if (options.waitGo) {
        std::string line;
        std::getline(std::cin, line);
    }
    ::close(go[1]);  // every user starts
    int result = started == options.writers ? 0 : 3;
    for (int status = 0; ::wait(&status) > 0;)
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = 3;
    return result;
}
