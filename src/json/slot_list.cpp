/*
 * Keeps a container's member slots in one raw block that it constructs and destroys by hand.
 * mayOwn_ is raised by any slot that owns something and by change(). While mayOwn_ is still false,
 * clear() frees the block without running the slot destructors.
 */
#include "json/slot_list.h"

namespace zv::json::detail {

// The copy is built slot by slot through emplace_back, so its mayOwn_ is set again from the copied
// slots rather than taken over from `other`.
SlotList::SlotList(const SlotList& other) {
    reserve(other.size_);
    for (size_t i = 0; i < other.size_; ++i) emplace_back(other.data_[i]);
}

void SlotList::regrow(size_t capacity) {
    auto* grown = static_cast<MemberSlot*>(::operator new(capacity * sizeof(MemberSlot)));
    // Moved-from slots are null and own nothing: the old room is freed without visiting them.
    for (size_t i = 0; i < size_; ++i) new (grown + i) MemberSlot(std::move(data_[i]));
    ::operator delete(data_);
    data_ = grown;
    capacity_ = static_cast<uint32_t>(capacity);
}

void SlotList::appendMoved(MemberSlot* from, size_t n) {
    reserve(size_ + n);
    bool owns = false;
    for (size_t i = 0; i < n; ++i) {
        owns = owns || from[i].owns();
        new (data_ + size_ + i) MemberSlot(std::move(from[i]));
    }
    size_ += static_cast<uint32_t>(n);
    mayOwn_ = mayOwn_ || owns;
}

void SlotList::erase(size_t i) {
    for (size_t k = i; k + 1 < size_; ++k) data_[k] = std::move(data_[k + 1]);
    data_[--size_].~MemberSlot();
}

void SlotList::clear() {
    if (mayOwn_)
        for (size_t i = 0; i < size_; ++i) data_[i].~MemberSlot();
    ::operator delete(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    mayOwn_ = false;
}

}  // namespace zv::json::detail
