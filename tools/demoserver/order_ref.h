#pragma once
// An order as the server holds it: the order object of the reply document, shared between the
// queue and the replies being written. Orders are not changed once queued.
#include <cstdint>
#include <memory>

#include "json/json_object.h"

namespace zv::demo {

using OrderRef = std::shared_ptr<json::JSONOBJECT>;

// The server's order id, the key the importer acknowledges with.
inline uint32_t orderId(const json::JSONOBJECT& order) {
    return order.GETDWORD("ID");
}

}  // namespace zv::demo
