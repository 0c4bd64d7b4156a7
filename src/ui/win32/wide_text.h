#pragma once
// Program text (ANSI code page 1252 bytes) to and from the UTF-16 the window API takes.
#include <string>
#include <string_view>

namespace zv::ui::win32 {

std::wstring wide(std::string_view ansi);
std::string ansi(std::wstring_view wide);

}  // namespace zv::ui::win32
