#pragma once
// SlotList: the member slots of one container, in order (internal to the json library).
//
// Like a vector of MemberSlot, with one difference that matters for large parsed trees: the
// list knows whether any of its slots may own something (a long text, a reference), and one
// that holds only scalars and short texts - every line of an order - is released without
// visiting its slots. Slots handed out for change (`change`) count as owning from then on.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "json/member_slot.h"

namespace zv::json::detail {

class SlotList {
  public:
    SlotList() = default;
    SlotList(const SlotList& other);
    SlotList& operator=(const SlotList&) = delete;
    ~SlotList() { clear(); }

    size_t size() const { return size_; }
    const MemberSlot& operator[](size_t i) const { return data_[i]; }
    // The slot to change or to make a node of.
    MemberSlot& change(size_t i) {
        mayOwn_ = true;
        return data_[i];
    }
    void reserve(size_t n) {
        if (n > capacity_) regrow(n);
    }
    template <class... Args>
    MemberSlot& emplace_back(Args&&... args) {
        if (size_ == capacity_) regrow(capacity_ ? capacity_ * 2 : 4);
        MemberSlot* slot = new (data_ + size_) MemberSlot(std::forward<Args>(args)...);
        ++size_;
        mayOwn_ = mayOwn_ || slot->owns();
        return *slot;
    }
    // Moves `n` slots in (the sources are left null).
    void appendMoved(MemberSlot* from, size_t n);
    void erase(size_t i);  // later slots move up
    void clear();          // releases every slot and the room

  private:
    void regrow(size_t capacity);

    MemberSlot* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    bool mayOwn_ = false;
};

}  // namespace zv::json::detail
