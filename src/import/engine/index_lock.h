#pragma once
// The index lock of one CDX file, held for the span of one engine operation (RAII).
//
// Shared tables bracket every index read (seek, walk) with the reader lock and every change with
// the writer lock, at the offsets of the table's lock scheme. Each time the lock is taken the
// index reads its change counter and drops its cached pages when another writer moved it.
//
// Hyper-lock protocol, as the other engines on these files take it:
//   writer: gate and pool in one request; failing that, the gate (waiting for it), then the
//           whole pool while holding the gate, so the readers drain and no other writer slips in
//           ahead; both released together.
//   reader: one pool byte (shared); every 16th read first passes the gate (waits for it, takes
//           it shared and releases it), so a writer holding the gate is not starved by a stream
//           of readers.
// FoxPro scheme: one byte, shared for readers, exclusive for writers.
//
// Whoever holds the lock keeps it for microseconds, so waiting polls in steps well under a
// millisecond and never pumps the window. A lock not had within the patience (a process stuck
// inside an index change, or a long job of another program) raises GenCode::Lock naming the
// operation; callers take the order back. Exclusive opens skip locking.
#include <cstdint>

#include "import/engine/lock_scheme.h"

namespace zv::platform {
class File;
}

namespace zv::engine {

class CdxIndex;

class IndexLock {
  public:
    enum class Mode { Read, Write };
    // `enabled` false (exclusive open) takes no lock and reads no counter: an exclusive
    // opener's cache cannot go stale. `index` may be null while the index itself is being opened.
    IndexLock(platform::File& file, CdxIndex* index, const LockScheme& scheme, Mode mode,
              bool enabled, const char* operation);
    ~IndexLock();
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

  private:
    platform::File& file_;
    ByteRange range_{};
    bool held_ = false;
    bool queued_ = false;  // a writer that took the gate and the pool apart
};

}  // namespace zv::engine
