// Waiting with the GUI alive.
#include <algorithm>
#include <chrono>
#include <thread>

#include "import/functions.h"
#include "import/lock_retry.h"
#include "import/window_notice.h"
#include "platform/ticks.h"

namespace zv::import {

namespace {
uint32_t g_lockRetryWait = 500;

uint32_t elapsedSince(uint32_t start) {
    return static_cast<uint32_t>(platform::tickCount() - start);
}
}  // namespace

void VOWait(uint32_t milliseconds) {
    const uint32_t start = platform::tickCount();
    while (elapsedSince(start) < milliseconds) {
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

LockRetryPacer::LockRetryPacer(int retries)
    : start_(platform::tickCount()),
      patience_(retries > 0 ? uint64_t(retries) * lockRetryWait() : 0),
      next_(std::min(kFirstLockRetryWait, lockRetryWait())) {}

bool LockRetryPacer::wait() {
    uint32_t length = next_;
    if (patience_ != 0) {
        const uint64_t elapsed = elapsedSince(start_);
        if (elapsed >= patience_) return false;
        length = static_cast<uint32_t>(std::min<uint64_t>(length, patience_ - elapsed));
    }
    // At least one pump per wait, however short the waits are set.
    VOWait(std::max<uint32_t>(length, 1));
    next_ = std::min(next_ * 2, std::max<uint32_t>(lockRetryWait(), 1));
    return true;
}

}  // namespace zv::import
