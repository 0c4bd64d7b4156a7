#include "lock_holder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace zv::testsupport {

LockHolder::LockHolder(const std::string& tablePath, const What& what) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string number = std::to_string(what.recno);
    char* args[] = {const_cast<char*>(ZV_LOCK_HOLDER), const_cast<char*>(tablePath.c_str()),
                    const_cast<char*>(what.kind.c_str()), const_cast<char*>(number.c_str()),
                    nullptr};
    const int spawned = posix_spawn(&pid_, ZV_LOCK_HOLDER, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        pid_ = 0;
        ::close(in[1]);
        ::close(out[0]);
        reply_ = "not started";
        return;
    }
    toChild_ = in[1];
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') reply_ += c;
    ::close(out[0]);
    held_ = reply_ == "locked";
}

LockHolder::~LockHolder() {
    release();
}

void LockHolder::release() {
    if (pid_ == 0) return;
    ::close(toChild_);
    toChild_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    held_ = false;
}

}  // namespace zv::testsupport
