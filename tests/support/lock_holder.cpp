/*
 * Runs the lock-holder program with the table path, the lock kind and the record number, with
 * pipes on both its input and its output. held_ is set only when the first line reads exactly
 * "locked".
 */
#include "lock_holder.h"

namespace zv::testsupport {

LockHolder::LockHolder(const std::string& tablePath, const What& what)
    : process_(ZV_LOCK_HOLDER, {tablePath, what.kind, std::to_string(what.recno)},
               {.pipeInput = true, .pipeOutput = true}) {
    reply_ = process_.started() ? process_.readLine() : "not started";
    held_ = reply_ == "locked";
}

void LockHolder::release() {
    // wait closes the holder's input, which ends its read loop, so it exits and gives up its lock.
    process_.wait();
    held_ = false;
}

}  // namespace zv::testsupport
