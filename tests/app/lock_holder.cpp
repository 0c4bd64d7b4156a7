// Test helper: takes the instance lock of its own program folder the way start-up does, says
// "held" on stdout and keeps the lock until its stdin closes; a line "release" on stdin releases
// it early (answered "released") while the helper keeps running. Exits 3 at once, silently, when
// another copy holds the lock.
#include <cstdio>
#include <string_view>

#include "app/instance_lock.h"
#include "platform/file_system.h"

int main() {
    zv::app::InstanceLock lock(zv::platform::programFolder());
    if (!lock.held()) return 3;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::string_view(line) == "release\n") {
            lock.release();
            std::fputs("released\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
