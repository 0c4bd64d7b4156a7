#include "import/engine/index_lock.h"

#include <chrono>
#include <random>
#include <thread>

#include "import/engine/cdx_index.h"
#include "import/engine/engine_error.h"
#include "platform/file.h"

namespace zv::engine {

namespace {
using Clock = std::chrono::steady_clock;

// Time spent waiting before the lock counts as lost.
constexpr auto kIndexLockPatience = std::chrono::seconds(10);
// Every this many reads, a hyper-lock reader passes the gate.
constexpr unsigned kGatePassEvery = 16;

// Polls a byte-range lock until it is had or the deadline passes. The first retries follow
// closely (the holder is usually inside one page write); later ones sleep a little longer so
// that a long wait costs no core.
bool lockBefore(platform::File& file, uint64_t offset, uint64_t length, bool exclusive,
                Clock::time_point deadline) {
    for (unsigned attempt = 0;; ++attempt) {
        if (file.lockRange(offset, length, exclusive)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(attempt < 16 ? 10 : 100));
    }
}

uint32_t randomSlot() {
    thread_local std::minstd_rand rng(std::random_device{}());
    return static_cast<uint32_t>(rng());
}

bool gatePassDue() {
    thread_local unsigned reads = 0;
    return ++reads % kGatePassEvery == 0;
}
}  // namespace

IndexLock::IndexLock(platform::File& file, CdxIndex* index, const LockScheme& scheme, Mode mode,
                     bool enabled, const char* operation)
    : file_(file) {
    if (!enabled) return;
    const auto deadline = Clock::now() + kIndexLockPatience;
    auto lost = [&] {
        raiseDb(rt::GenCode::Lock, operation, "index lock not obtained", file_.path(),
                file_.lastError());
    };
    const ByteRange write = scheme.indexWrite();
    if (mode == Mode::Write) {
        range_ = write;
        if (scheme.hyperLock() && !file_.lockRange(write.offset, write.length)) {
            // Queue on the gate, then hold it while the readers leave the pool.
            // Shared: it only has to wait for a writer, and a read-only open can take it.
            if (!lockBefore(file_, write.offset, 1, false, deadline)) lost();
            if (!lockBefore(file_, write.offset + 1, write.length - 1, true, deadline)) {
                file_.unlockRange(write.offset, 1);
                lost();
            }
            queued_ = true;
        } else if (!scheme.hyperLock() &&
                   !lockBefore(file_, write.offset, write.length, true, deadline)) {
            lost();
        }
    } else {
        if (scheme.hyperLock() && gatePassDue()) {
            // Shared: it only has to wait for a writer, and a read-only open can take it.
            if (!lockBefore(file_, write.offset, 1, false, deadline)) lost();
            file_.unlockRange(write.offset, 1);
        }
        range_ = scheme.indexRead(randomSlot());
        if (!lockBefore(file_, range_.offset, range_.length, false, deadline)) lost();
    }
    held_ = true;
    if (!index) return;
    try {
        index->lockTaken(mode == Mode::Write);
    } catch (...) {
        file_.unlockRange(range_.offset, range_.length);
        held_ = false;
        throw;
    }
}

IndexLock::~IndexLock() {
    if (!held_) return;
    // Windows releases a range only as it was locked: a writer that queued on the gate lets go
    // of gate and pool one by one, else of both in one release.
    if (queued_) {
        file_.unlockRange(range_.offset, 1);
        file_.unlockRange(range_.offset + 1, range_.length - 1);
    } else {
        file_.unlockRange(range_.offset, range_.length);
    }
}

}  // namespace zv::engine
