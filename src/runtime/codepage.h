#pragma once
// OEM (code page 437) <-> ANSI (Windows-1252) text conversion.
//
// Tables hold OEM text; the program works in ANSI. Characters one code page lacks map to their
// closest letter without accent where there is one (best fit, as the platform's own conversion
// does), otherwise to '?'. Bytes below 0x80 are the same in both.
#include <string>
#include <string_view>

namespace zv::rt {

std::string oemToAnsi(std::string_view oem);
std::string ansiToOem(std::string_view ansi);

}  // namespace zv::rt
