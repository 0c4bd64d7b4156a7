// SpawnedProcess on POSIX: posix_spawn with its descriptors set by file actions.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <thread>

#include "spawned_process.h"

// The calling process's environment, from which each child's environment is built.
extern char** environ;

namespace zv::testsupport {

const char* const kNullDevice = "/dev/null";

namespace {

// Drops every current entry whose name has a change, then appends each change as name=value. The
// prefix compared includes '=', so a change to PATH does not drop PATHEXT; for example PATH=/bin
// with the change {PATH, /x} ends with PATH=/x last.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : changes)
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into the strings' buffers, so `texts` must stay alive and unchanged until
// posix_spawn has used them; the trailing nullptr ends the list as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

int statusCode(int status) {
    // A normal exit gives its status; death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SpawnedProcess::SpawnedProcess(const std::string& program, std::vector<std::string> arguments,
                               SpawnOptions options) {
    // argv[0] is the program path itself.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv = pointers(arguments);
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> envp = pointers(environment);

    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // O_CLOEXEC keeps our pipe ends out of every child; the dup2 file action gives the child a new
    // descriptor without the flag. If either pipe fails, any end already opened is closed and
    // started_ stays false.
    if ((options.pipeInput && ::pipe2(in, O_CLOEXEC) != 0) ||
        (options.pipeOutput && ::pipe2(out, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipeInput) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (options.pipeOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else if (!options.outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    started_ = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, or our reads would never see end of file and the child
    // would never see its input end.
    if (in[0] >= 0) ::close(in[0]);
    if (out[1] >= 0) ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    // After a failed spawn both of our ends are closed, so send and readSome do nothing.
    if (!started_) {
        closeInput();
        if (output_ >= 0) ::close(static_cast<int>(output_));
        output_ = -1;
        return;
    }
    process_ = pid;
    id_ = static_cast<uint32_t>(pid);
}

void SpawnedProcess::send(char byte) {
    if (input_ >= 0) [[maybe_unused]] ssize_t n = ::write(static_cast<int>(input_), &byte, 1);
}

bool SpawnedProcess::readSome() {
    if (output_ < 0) return false;
    char chunk[4096];
    ssize_t n;
    do {
        // Retries when a signal interrupts the read; 0 (end of output) or an error means nothing
        // more to read.
        n = ::read(static_cast<int>(output_), chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<size_t>(n));
    return true;
}

void SpawnedProcess::closeInput() {
    if (input_ >= 0) ::close(static_cast<int>(input_));
    input_ = -1;
}

int SpawnedProcess::wait() {
    // Input is closed first so a child that reads to the end of its input can finish, and waitpid
    // does not block forever.
    closeInput();
    if (started_ && !ended_) {
        int status = 0;
        while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
        }
        code_ = statusCode(status);
        ended_ = true;
    }
    // The output pipe is closed after the wait, so any output not yet read is dropped.
    if (output_ >= 0) ::close(static_cast<int>(output_));
    output_ = -1;
    return code_;
}

std::optional<int> SpawnedProcess::waitFor(std::chrono::milliseconds limit) {
    // A process that never started reports -1 at once.
    if (!started_) return code_;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
        int status = 0;
        // Polls every 5 ms with WNOHANG; a return equal to the pid means the process has ended and
        // has been reaped.
        if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == process_) {
            code_ = statusCode(status);
            ended_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return code_;
}

void SpawnedProcess::kill() {
    // Only sends the signal; a later wait or waitFor reaps it and reads -1.
    if (started_ && !ended_) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

std::string currentProgram() {
    char path[PATH_MAX];
    // Reads the running executable's link under /proc, leaving a byte spare; failure gives an
    // empty string.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace zv::testsupport
