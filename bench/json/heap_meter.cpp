/*
 * Replaces the global operator new and delete with malloc and free wrappers. While metering is on,
 * each wrapper adds or subtracts the block's usable size to a running total and keeps the highest
 * value reached.
 */
#include "heap_meter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
bool metering = false;
long long current = 0;
long long peak = 0;

void* allocate(size_t n) {
    // A zero-byte request asks malloc for one byte, so a distinct pointer comes back. The count
    // uses malloc_usable_size, which can exceed n.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (metering) {
        current += static_cast<long long>(malloc_usable_size(p));
        if (current > peak) peak = current;
    }
    return p;
}
void release(void* p) {
    // Deleting null does nothing and leaves the count unchanged, as the language requires.
    if (!p) return;
    if (metering) current -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) {
    return allocate(n);
}
void* operator new[](size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}

namespace zv::bench {
void heapMeterStart() {
    // Blocks held before the start are not counted, because both counters begin again from zero.
    current = peak = 0;
    metering = true;
}
size_t heapMeterPeak() {
    return static_cast<size_t>(peak);
}
size_t heapMeterCurrent() {
    return static_cast<size_t>(current);
}
void heapMeterStop() {
    metering = false;
}
}  // namespace zv::bench
