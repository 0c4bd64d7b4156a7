#pragma once
// The index lock of one CDX file, held for the span of one engine operation (RAII).
//
// Shared tables bracket every index read (seek, walk) with the reader lock and every change with
// the writer lock, at the offsets of the table's lock scheme. The cached pages of the index are
// dropped each time the lock is taken, since another process may have rewritten any page. The
// lock is held for microseconds by whoever has it, so taking it retries briefly (bounded);
// failing that raises GenCode::Lock. Exclusive opens skip locking.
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
    // `enabled` false (exclusive open) takes no lock and drops nothing: an exclusive opener's
    // cache cannot go stale. `index` may be null while the index itself is being opened.
    IndexLock(platform::File& file, CdxIndex* index, const LockScheme& scheme, Mode mode,
              bool enabled, const char* operation);
    ~IndexLock();
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

  private:
    platform::File& file_;
    ByteRange range_{};
    bool held_ = false;
};

}  // namespace zv::engine
