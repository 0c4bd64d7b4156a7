#pragma once
// The demo shop program in a process of its own, for the window benchmarks: what they measure is
// then the importer alone (the shop's work and memory stay out of the figures, as they would on
// a real web server).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace zv::bench {

[[noreturn]] inline void shopFailure(const std::string& what) {
    std::fprintf(stderr, "demo shop: %s\n", what.c_str());
    std::exit(1);
}

// The demo shop serving `orders` generated orders; stopped when this goes.
class ShopProcess {
  public:
    explicit ShopProcess(uint32_t orders) {
        int out[2];
        if (::pipe(out) != 0) shopFailure("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string count = std::to_string(orders);
        std::string program = ZV_DEMOSERVER_PROGRAM;
        char generate[] = "--generate";
        char* argv[] = {program.data(), generate, const_cast<char*>(count.c_str()), nullptr};
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) shopFailure("cannot start " + program);
        output_ = ::fdopen(out[0], "r");
        char line[256];
        const std::string prefix = "listening on ";
        while (output_ && std::fgets(line, sizeof line, output_)) {
            std::string text(line);
            if (text.compare(0, prefix.size(), prefix) == 0) {
                location_ = text.substr(prefix.size());
                while (!location_.empty() && (location_.back() == '\n' || location_.back() == '\r'))
                    location_.pop_back();
                // Nothing more is read: the shop's later lines must not fill the pipe and stop it.
                std::fclose(output_);
                output_ = nullptr;
                return;
            }
        }
        shopFailure("the demo shop did not say where it listens");
    }
    ~ShopProcess() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (output_) std::fclose(output_);
    }
    ShopProcess(const ShopProcess&) = delete;
    ShopProcess& operator=(const ShopProcess&) = delete;
    const std::string& location() const { return location_; }

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::string location_;
};

}  // namespace zv::bench
