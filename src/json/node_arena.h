#pragma once
// NodeArena: where one parse allocates its containers (internal to the json library).
//
// Allocation is a pointer bump in blocks that grow from 16 KiB to 1 MiB; releasing an object
// only counts it. The arena frees its blocks when its creator has closed it and the last object
// allocated from it is gone. Containers stay ordinary shared references for callers: one kept
// from a parsed tree keeps that tree's blocks alive until it is released.
//
// One thread, like the parser: allocations and releases are not synchronised.
#include <cstddef>
#include <memory>
#include <vector>

namespace zv::json::detail {

class NodeArena {
  public:
    static NodeArena* create() { return new NodeArena(); }
    void* allocate(size_t bytes);
    void release();  // one allocation is gone
    void close();    // the creator allocates no more

  private:
    NodeArena() = default;
    void newBlock(size_t atLeast);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    size_t blockSize_ = 16384;
    size_t live_ = 0;
    bool open_ = true;
};

// The allocator handed to std::allocate_shared for arena nodes.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    NodeArena* arena;

    explicit ArenaAllocator(NodeArena* a) : arena(a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T))); }
    void deallocate(T*, size_t) { arena->release(); }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const {
        return arena == other.arena;
    }
};

}  // namespace zv::json::detail
