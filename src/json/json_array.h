#pragma once
// JSONARRAY: an ordered list of JSONVALUE nodes, 1-based. ADD wraps as JSONOBJECT::ADD does.
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "json/member_slot.h"
#include "json/slot_list.h"
#include "runtime/value.h"

namespace zv::json {

class JSONARRAY : public rt::Object {
  public:
    JSONARRAY() = default;
    const char* className() const override { return "JSONARRAY"; }

    uint32_t SIZE() const { return static_cast<uint32_t>(items_.size()); }
    bool CLEAR();
    void reserve(size_t items) { items_.reserve(items); }

    NodeRef ADD(const rt::Value& value);
    NodeRef ADD(std::string_view text);
    NodeRef ADD(const char* text) { return ADD(std::string_view(text)); }
    NodeRef ADD(NodeRef node);
    NodeRef ADD(rt::ObjectRef object);

    // ADD for a node that is not needed back, and for a value held in place (see JSONOBJECT).
    void append(NodeRef node) { items_.emplace_back(std::move(node)); }
    void append(JSONVALUE&& value) { items_.emplace_back(std::move(value)); }
    // The parser's path: `n` items moved in from its stack (the sources are left empty).
    void appendMoved(detail::MemberSlot* items, size_t n) {
        items_.appendMoved(items, n);
    }

    // The node at `index` (1-based); an empty reference when out of range.
    NodeRef GETJSON(uint32_t index) const;
    // The item's value at a stable address (its node, made on first use), or null when out of
    // range; valid until the array changes.
    const JSONVALUE* at(uint32_t index) const;
    // The item at `index` (0-based, below SIZE()) as it is held (for the writer).
    const detail::MemberSlot& slotAt(uint32_t index) const { return items_[index]; }
    // Replaces an existing item; out of range nothing changes and the result is empty.
    NodeRef SETJSON(uint32_t index, NodeRef node);
    NodeRef SETJSON(uint32_t index, rt::ObjectRef object);
    bool REMOVE(uint32_t index);

  private:
    mutable detail::SlotList items_;  // see JSONOBJECT::values_
};

}  // namespace zv::json
