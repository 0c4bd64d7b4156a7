#pragma once
// The parts of a post's error detail that every transport words the same way.
#include <chrono>
#include <string>

namespace zv::http {

// "<number> : <text>".
std::string errorDetail(long number, const std::string& text);

// What a transfer abandoned by our own limits says.
std::string idleLimitText(std::chrono::milliseconds limit);
std::string totalLimitText(std::chrono::milliseconds limit);

}  // namespace zv::http
