/*
 * Bump allocator for nodes that takes memory from blocks growing from blockSize_ up to 1 MiB and
 * counts live allocations. Memory is never returned piece by piece; the arena deletes itself once
 * it is closed and its last allocation is released, so it must live on the heap.
 */
#include "json/node_arena.h"

#include <algorithm>

namespace zv::json::detail {

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kMaxBlock = 1 << 20;
}  // namespace

void NodeArena::newBlock(size_t atLeast) {
    const size_t size = std::max(blockSize_, atLeast);
    // A request larger than the block size gets a block of exactly its size; the space left in the
    // previous block is abandoned.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    next_ = blocks_.back().get();
    end_ = next_ + size;
    blockSize_ = std::min(blockSize_ * 2, kMaxBlock);
}

void* NodeArena::allocate(size_t bytes) {
    // Sizes round up to the platform's maximum alignment; with 16, a 20-byte request takes 32.
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (static_cast<size_t>(end_ - next_) < bytes) newBlock(bytes);
    void* p = next_;
    next_ += bytes;
    ++live_;
    return p;
}

void NodeArena::release() {
    // The count tracks allocations, not bytes, so each allocate needs exactly one release.
    if (--live_ == 0 && !open_) delete this;
}

void NodeArena::close() {
    open_ = false;
    if (live_ == 0) delete this;
}

}  // namespace zv::json::detail
