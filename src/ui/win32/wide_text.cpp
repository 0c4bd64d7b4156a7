/*
 * Converts between program text in code page 1252 and UTF-16 in two passes: the first call
 * measures the output length, and the second fills a string of exactly that size.
 */
#include "ui/win32/wide_text.h"

#include <windows.h>

namespace zv::ui::win32 {

namespace {
constexpr UINT kAnsiCodePage = 1252;
}

std::wstring wide(std::string_view text) {
    // Empty input returns early, because a zero length would make the measuring call fail.
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(kAnsiCodePage, 0, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(kAnsiCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                          n);
    return out;
}

std::string ansi(std::wstring_view text) {
    if (text.empty()) return {};
    // Characters outside the code page become '?', as the system's own conversion makes them.
    const int n = ::WideCharToMultiByte(kAnsiCodePage, 0, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(kAnsiCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                          n, "?", nullptr);
    return out;
}

}  // namespace zv::ui::win32
