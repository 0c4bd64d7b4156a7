/*
 * Keeps the array's items in a SlotList and adds, reads, replaces and removes them by 1-based
 * index; ADD passes values, texts and objects through the add_wrapping rules before storing them.
 */
#include "json/json_array.h"

#include "json/add_wrapping.h"

namespace zv::json {

bool JSONARRAY::CLEAR() {
    items_.clear();
    return true;
}

NodeRef JSONARRAY::ADD(const rt::Value& value) {
    // Each ADD appends the wrapped node and returns it through the slot's node(), so the caller
    // holds the same node as the array.
    return items_.emplace_back(detail::wrapValue(value)).node();
}
NodeRef JSONARRAY::ADD(std::string_view text) {
    return items_.emplace_back(detail::wrapText(std::string(text))).node();
}
NodeRef JSONARRAY::ADD(NodeRef node) {
    // A null node is stored as a new empty JSONVALUE rather than as an empty reference.
    if (!node) node = std::make_shared<JSONVALUE>();
    return items_.emplace_back(std::move(node)).node();
}
NodeRef JSONARRAY::ADD(rt::ObjectRef object) {
    return items_.emplace_back(detail::wrapObject(std::move(object))).node();
}

NodeRef JSONARRAY::GETJSON(uint32_t index) const {
    // Index 0 and any index above SIZE() give an empty reference; a valid index is made 0-based
    // for the list.
    return index >= 1 && index <= items_.size() ? items_.change(index - 1).node() : nullptr;
}

const JSONVALUE* JSONARRAY::at(uint32_t index) const {
    return index >= 1 && index <= items_.size() ? &items_.change(index - 1).value() : nullptr;
}

NodeRef JSONARRAY::SETJSON(uint32_t index, NodeRef node) {
    if (index < 1 || index > items_.size()) return nullptr;
    if (!node) node = std::make_shared<JSONVALUE>();
    items_.change(index - 1) = detail::MemberSlot(std::move(node));
    return items_.change(index - 1).node();
}

NodeRef JSONARRAY::SETJSON(uint32_t index, rt::ObjectRef object) {
    if (index < 1 || index > items_.size()) return nullptr;
    items_.change(index - 1) = detail::MemberSlot(detail::wrapObject(std::move(object)));
    return items_.change(index - 1).node();
}

bool JSONARRAY::REMOVE(uint32_t index) {
    if (index < 1 || index > items_.size()) return false;
    items_.erase(index - 1);
    return true;
}

}  // namespace zv::json
