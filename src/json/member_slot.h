#pragma once
// MemberSlot: how a container holds one member or item.
//
// A value the parser read is held in place; it becomes a shared node the first time a caller
// asks for the node (GETJSONVALUE, GETJSON, ALLVALUESFORKEY), and from then on the slot holds
// that same node, so writes through it are seen by the container. Nobody can hold a value that
// is still in place, so the two forms cannot be told apart. A node given to ADD is held as the
// shared node from the start.
#include <variant>

#include "json/json_value.h"

namespace zv::json::detail {

class MemberSlot {
  public:
    explicit MemberSlot(JSONVALUE&& value) : v_(std::move(value)) {}
    explicit MemberSlot(NodeRef node) : v_(std::move(node)) {}

    // The value, in place or behind the node. Valid until the slot changes or node() is called.
    const JSONVALUE& value() const {
        const NodeRef* node = std::get_if<NodeRef>(&v_);
        return node ? **node : std::get<JSONVALUE>(v_);
    }
    // The shared node, made on first use.
    const NodeRef& node() {
        if (JSONVALUE* inPlace = std::get_if<JSONVALUE>(&v_))
            v_ = std::make_shared<JSONVALUE>(std::move(*inPlace));
        return std::get<NodeRef>(v_);
    }

  private:
    std::variant<JSONVALUE, NodeRef> v_;
};

}  // namespace zv::json::detail
