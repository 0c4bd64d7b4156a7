#pragma once
// The reply document of the bench: `count` new orders of `lines` lines each, as the web shop
// sends them, with server ids from `firstId`.
#include <cstdint>
#include <string>

namespace zv::bench {

std::string orderDocument(uint32_t count, int lines, uint32_t firstId);

}  // namespace zv::bench
