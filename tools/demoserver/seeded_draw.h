#pragma once
// SeededDraw: a small deterministic number source for the order generator.
//
// The standard distributions are free to differ between library versions; this one gives the
// same sequence for a seed on every build, so a seed names one set of demo orders.
#include <cstddef>
#include <cstdint>

namespace zv::demo {

class SeededDraw {
  public:
    explicit SeededDraw(uint64_t seed) : state_(seed) {}

    // SplitMix64: full-period, well mixed, one addition and three multiply-xorshifts per step.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in [low, high] (both included); low when the range is empty.
    int64_t between(int64_t low, int64_t high) {
        if (high <= low) return low;
        const uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return low + static_cast<int64_t>(next() % span);
    }

    // True with the chance percent / 100.
    bool chance(int percent) { return between(1, 100) <= percent; }

    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[static_cast<size_t>(between(0, static_cast<int64_t>(N) - 1))];
    }

  private:
    uint64_t state_;
};

}  // namespace zv::demo
