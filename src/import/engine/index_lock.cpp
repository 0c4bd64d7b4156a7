#include "import/engine/index_lock.h"

#include <chrono>
#include <random>
#include <thread>

#include "import/engine/cdx_index.h"
#include "import/engine/engine_error.h"
#include "platform/file.h"

namespace zv::engine {

namespace {
// Total time spent retrying before the lock counts as lost (another process stuck inside an
// index change, or a lock left by a crashed one).
constexpr auto kIndexLockPatience = std::chrono::seconds(10);

// Every 16th hyper-lock reader first passes the gate (locks and releases it), so that a writer
// holding the gate while it waits for the pool is not starved by a stream of readers. True when
// the gate is held and this attempt must wait.
bool passGate(platform::File& file, const LockScheme& scheme) {
    thread_local unsigned reads = 0;
    if (++reads % 16 != 0) return false;
    uint64_t gate = scheme.indexWrite().offset;
    if (!file.lockRange(gate, 1)) return true;
    file.unlockRange(gate, 1);
    return false;
}

uint32_t randomSlot() {
    thread_local std::minstd_rand rng(std::random_device{}());
    return static_cast<uint32_t>(rng());
}
}  // namespace

IndexLock::IndexLock(platform::File& file, CdxIndex* index, const LockScheme& scheme, Mode mode,
                     bool enabled, const char* operation)
    : file_(file) {
    if (!enabled) return;
    const bool write = mode == Mode::Write;
    auto deadline = std::chrono::steady_clock::now() + kIndexLockPatience;
    for (int attempt = 0;; ++attempt) {
        range_ = write ? scheme.indexWrite() : scheme.indexRead(randomSlot());
        if (!write && scheme.hyperLock() && passGate(file_, scheme)) continue;
        if (file_.lockRange(range_.offset, range_.length, /*exclusive=*/write)) break;
        if (std::chrono::steady_clock::now() > deadline)
            raiseDb(rt::GenCode::Lock, operation, "index lock not obtained", file_.path(),
                    file_.lastError());
        if (attempt < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    held_ = true;
    if (index) index->dropCache();
}

IndexLock::~IndexLock() {
    if (held_) file_.unlockRange(range_.offset, range_.length);
}

}  // namespace zv::engine
