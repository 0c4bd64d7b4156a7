#pragma once
// The error detail of a failed WinINet post: "<number> : <text>", with the text the system has
// for the code. Internal to http on Windows.
#include <chrono>
#include <cstdint>
#include <string>

namespace zv::http {

// "<code> : <system text>"; WinINet's own codes (12xxx) are looked up in wininet.dll, the rest in
// the system's table. A code without a text gets a fallback naming it.
std::string wininetErrorDetail(uint32_t code);

// A transfer abandoned by our idle or total limit, with the code of a WinINet timeout.
std::string idleLimitDetail(std::chrono::milliseconds limit);
std::string totalLimitDetail(std::chrono::milliseconds limit);

}  // namespace zv::http
