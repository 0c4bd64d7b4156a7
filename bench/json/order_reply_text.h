#pragma once
// A realistic order reply as the server sends it: compact JSON, a root object with
// "totalsalord" and "salord" (orders with their header keys and a "saloex" array of lines).
// Deterministic for a given order count, so runs compare.
#include <string>

namespace zv::bench {

std::string orderReplyText(int orders, int linesPerOrder);

}  // namespace zv::bench
