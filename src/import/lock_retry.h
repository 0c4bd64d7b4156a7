#pragma once
// The pace of lock retries (record locks, counter records, appends refused while another user
// holds the append lock).
//
// Most collisions with another user last as long as one of their writes, a few milliseconds, so
// the first wait is short and each following one doubles up to the lock-retry wait (500 ms). The
// patience is unchanged from fixed waits: retries x the lock-retry wait of elapsed time (about
// 25 s for 50 retries), so a retry gives up no sooner than before, only takes a free lock sooner.
// Every wait pumps the window (VOWait).
#include <cstdint>

namespace zv::import {

// The first wait between two attempts, in milliseconds (never longer than the lock-retry wait).
inline constexpr uint32_t kFirstLockRetryWait = 2;

class LockRetryPacer {
  public:
    // retries <= 0: no limit.
    explicit LockRetryPacer(int retries);
    // Waits before the next attempt. False, without waiting, once the patience is spent: the
    // caller then makes its last attempt.
    bool wait();
    // The length of the next wait, before it is cut to the patience left.
    uint32_t nextWait() const { return next_; }

  private:
    uint32_t start_;
    uint64_t patience_;  // 0: no limit
    uint32_t next_;
};

}  // namespace zv::import
