#pragma once
// Orders read from a JSON file: either an array of order objects or a whole reply document
// (an object whose "salord" array holds the orders), so a captured reply can be served again.
#include <string>
#include <vector>

#include "order_ref.h"

namespace zv::demo {

// Raises std::runtime_error naming the file and the fault: unreadable, not JSON (with the
// parser's message), no order array, an element that is not an object or has no "ID".
std::vector<OrderRef> loadOrderFile(const std::string& path);

}  // namespace zv::demo
