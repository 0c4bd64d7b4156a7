// Test helper: takes the instance lock of its own program folder the way start-up does, says
// "held" on stdout and keeps the lock until its stdin closes. Exits 3 at once, silently, when
// another copy holds the lock.
#include <cstdio>

#include "app/instance_lock.h"
#include "platform/file_system.h"

int main() {
    zv::app::InstanceLock lock(zv::platform::programFolder());
    if (!lock.held()) return 3;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
