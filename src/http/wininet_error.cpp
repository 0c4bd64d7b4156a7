/*
 * Builds the detail texts of failed WinINet posts. systemText asks FormatMessageA for a code's
 * message, looking in wininet.dll's table for WinINet's own range and in the system table
 * otherwise. wininetErrorDetail puts a fallback in place of a missing text, and the two limit
 * functions pair the WinINet timeout code with a limit text. errorDetail gives all three the same
 * shape.
 */
#include "http/wininet_error.h"

#include <windows.h>
#include <wininet.h>

#include "http/error_detail_text.h"

namespace zv::http {

namespace {
std::string systemText(uint32_t code) {
    const bool internet = code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                  (internet ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    HMODULE source = internet ? ::GetModuleHandleA("wininet.dll") : nullptr;
    char* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to a buffer it allocated in
    // `buffer`, hence the cast of its address. That buffer is released with LocalFree below. n is
    // the character count, 0 on failure.
    DWORD n = ::FormatMessageA(flags, source, code, 0, reinterpret_cast<char*>(&buffer), 0,
                               nullptr);
    std::string text = n && buffer ? std::string(buffer, n) : std::string();
    if (buffer) ::LocalFree(buffer);
    // Messages end in a line break; trimming keeps the detail on one line.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}
}  // namespace

std::string wininetErrorDetail(uint32_t code) {
    std::string text = systemText(code);
    if (text.empty()) text = "Internet error " + std::to_string(code) + " (no system text for it)";
    return errorDetail(code, text);
}

std::string idleLimitDetail(std::chrono::milliseconds limit) {
    return errorDetail(ERROR_INTERNET_TIMEOUT, idleLimitText(limit));
}

std::string totalLimitDetail(std::chrono::milliseconds limit) {
    return errorDetail(ERROR_INTERNET_TIMEOUT, totalLimitText(limit));
}

}  // namespace zv::http
