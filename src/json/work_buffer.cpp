/*
 * Holds one growable byte block. alloc and release create and drop it, and expand works out the
 * next capacity by the growth rule before copying the used bytes into a new block.
 */
#include "json/work_buffer.h"

#include <string>

#include "runtime/runtime_error.h"

namespace zv::json {

void WorkBuffer::alloc() {
    if (capacity_ == 0) capacity_ = kInitialCapacity;
    block_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void WorkBuffer::release() {
    block_.reset();
    capacity_ = 0;
}

void WorkBuffer::expand(uint64_t minimum) {
    if (!block_) {
        alloc();
        if (capacity_ >= minimum) return;
    }
    constexpr uint64_t kLimit = UINT32_MAX;
    if (minimum > kLimit)
        rt::raise(rt::GenCode::Mem, "BASE", "EXPANDBUFFER",
                  "JSON work buffer cannot hold " + std::to_string(minimum) +
                      " bytes (limit 4294967295)");
    // Example: from capacity 1048576, a minimum of 1200000 doubles to 2097152 in one step; from
    // 2097152, a minimum of 2500000 adds one step and gives 3145728.
    uint64_t cap = capacity_;
    do {
        cap = cap <= kLinearStep ? cap * 2 : cap + kLinearStep;
    } while (cap < minimum);
    if (cap > kLimit) cap = minimum;  // the last step would pass 4 GiB: take what is needed
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (used_) std::memcpy(grown.get(), block_.get(), used_);
    block_ = std::move(grown);
    capacity_ = static_cast<uint32_t>(cap);
}

}  // namespace zv::json
