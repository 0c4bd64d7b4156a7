#pragma once
// Another user of the tables in a real second process: it opens a table shared, takes one lock
// (a record, the whole file, or the writer or a reader lock of its index) and holds it until told
// to let go.
//
//   LockHolder holder(path, LockHolder::record(2));
//   ASSERT_TRUE(holder.held());
//   ... the test meets the lock ...
//   holder.release();  // returns once the lock is free
#include <cstdint>
#include <string>

#include "spawned_process.h"

namespace zv::testsupport {

class LockHolder {
  public:
    struct What {
        std::string kind;  // "record", "appending", "file", "index" or "index-read"
        uint32_t recno = 0;
    };
    static What record(uint32_t recno) { return {"record", recno}; }
    // A record number past the end, held as another user's append of it holds it.
    static What appending(uint32_t recno) { return {"appending", recno}; }
    static What file() { return {"file", 0}; }
    static What indexWrite() { return {"index", 0}; }
    static What indexRead() { return {"index-read", 0}; }

    // Starts the holder on the table at `tablePath` and waits until it has taken the lock (or
    // found it taken by someone else, or failed).
    LockHolder(const std::string& tablePath, const What& what);
    // Released on destruction.

    bool held() const { return held_; }
    // What the holder said when it started: "locked", "busy", or its error.
    const std::string& reply() const { return reply_; }
    // The holder lets go and ends; the lock is free when this returns.
    void release();

  private:
    SpawnedProcess process_;
    bool held_ = false;
    std::string reply_;
};

}  // namespace zv::testsupport
