/*
 * Runs a program with posix_spawn, its standard input and output on two pipes, and exchanges lines
 * with it. writeLine writes to the child's input, and readLine reads its output through a stdio
 * stream. wait closes both ends and reaps the child, and the destructor calls wait as well.
 */
#include "piped_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv::tools {

PipedProcess::PipedProcess(const std::string& program, std::vector<std::string> arguments) {
    // The program path also becomes argv[0], and argv points into `arguments`, so `arguments` must
    // live until posix_spawn returns.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from in[0] and writes to out[1]; closing the parent's ends in the child lets
    // the child see end of input once closeInput runs.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // On failure pid_ is 0, so started() is false, but the pipe ends are still kept below.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = ::fdopen(out[0], "r");
}

PipedProcess::~PipedProcess() {
    wait();
}

void PipedProcess::writeLine(const std::string& line) {
    if (toChild_ < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = ::write(toChild_, text.data(), text.size());
}

std::string PipedProcess::readLine() {
    std::string line;
    for (int c; fromChild_ && (c = std::fgetc(fromChild_)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    return line;
}

void PipedProcess::closeInput() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
}

int PipedProcess::wait() {
    closeInput();
    if (fromChild_) std::fclose(fromChild_);
    fromChild_ = nullptr;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
    return code_;
}

}  // namespace zv::tools
