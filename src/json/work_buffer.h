#pragma once
// WorkBuffer: the parser's one contiguous byte block, shared by loading, parsing and writing.
//
// Growth rule (other code and tests rely on the exact capacities): the first block holds 65536
// bytes; a capacity up to and including 1 MiB doubles, a larger one grows by 1 MiB, as many
// steps as needed, then one block of the new capacity takes the used bytes. The capacity never
// shrinks while a block is held; sizes stay below 4 GiB (a larger need raises the run-time
// error, as an allocation failure would).
#include <cstdint>
#include <cstring>
#include <memory>

namespace zv::json {

class WorkBuffer {
  public:
    static constexpr uint32_t kInitialCapacity = 65536;
    static constexpr uint32_t kLinearStep = 1048576;

    void alloc();                   // holds a block of the capacity (65536 when it was 0)
    void release();                 // drops the block; capacity 0
    void expand(uint64_t minimum);  // grows by the rule until capacity >= minimum

    uint32_t used() const { return used_; }
    uint32_t capacity() const { return capacity_; }
    const char* data() const { return block_.get(); }
    char* data() { return block_.get(); }
    void setUsed(uint32_t n) { used_ = n; }

    // Appends `n` bytes, expanding first when they do not fit.
    void append(const char* bytes, size_t n) {
        if (used_ + static_cast<uint64_t>(n) > capacity_) expand(used_ + static_cast<uint64_t>(n));
        std::memcpy(block_.get() + used_, bytes, n);
        used_ += static_cast<uint32_t>(n);
    }
    void append(char c) {
        if (used_ >= capacity_) expand(used_ + 1ull);
        block_[used_++] = c;
    }

  private:
    std::unique_ptr<char[]> block_;
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace zv::json
