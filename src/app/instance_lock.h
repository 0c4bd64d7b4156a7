#pragma once
// The single-instance lock: "VODOVir.fil" beside the program, held open with exclusive sharing
// for the whole run, so that a second copy started from the same folder cannot open it.
#include <memory>
#include <string>

#include "platform/file.h"

namespace zv::app {

inline constexpr const char* kInstanceLockName = "VODOVir.fil";

class InstanceLock {
  public:
    // Creates the file with the maker's notice when it is missing (a failed create is ignored),
    // then opens it read-only with exclusive sharing. `folder` ends in a separator.
    explicit InstanceLock(const std::string& folder);
    ~InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock (or the file cannot be opened).
    bool held() const { return file_ != nullptr; }
    // Closes the handle when one is held; the file stays on disk. Safe to call twice.
    void release() { file_.reset(); }

  private:
    std::unique_ptr<platform::File> file_;
};

}  // namespace zv::app
