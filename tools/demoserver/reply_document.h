#pragma once
// The reply of the order request: "Ok:0" when nothing is pending, otherwise the document
// {"totalsalord": n, "salord": [order, ...]} written compact by our JSON writer.
#include <string>
#include <vector>

#include "order_ref.h"

namespace zv::demo {

inline constexpr const char* kNothingPending = "Ok:0";

// The reply for these orders (kNothingPending for none).
std::string replyDocument(const std::vector<OrderRef>& orders);

}  // namespace zv::demo
