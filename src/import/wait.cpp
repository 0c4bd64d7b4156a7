// Waiting with the GUI alive.
#include <chrono>
#include <thread>

#include "import/functions.h"
#include "import/window_notice.h"
#include "platform/ticks.h"

namespace zv::import {

namespace {
uint32_t g_lockRetryWait = 500;
}  // namespace

void VOWait(uint32_t milliseconds) {
    const uint32_t start = platform::tickCount();
    while (static_cast<uint32_t>(platform::tickCount() - start) < milliseconds) {
        detail::processWaitingEvents();
        // The events are handled; yield the core instead of spinning until the next tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint32_t lockRetryWait() {
    return g_lockRetryWait;
}

void setLockRetryWait(uint32_t milliseconds) {
    g_lockRetryWait = milliseconds;
}

}  // namespace zv::import
