#pragma once
// The operating-system line of the error report.
#include <cstdint>
#include <optional>
#include <string>

namespace zv::app {

// What the Windows version query reports.
struct WindowsVersion {
    uint32_t platformId = 0;  // 0 Win32s, 1 Windows 9x, 2 Windows NT
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

// The report's name for a Windows version; an empty version stands for a failed query.
std::string windowsVersionText(const std::optional<WindowsVersion>& version);

// The line for the system this program runs on: the kernel's name, release and machine.
std::string operatingSystemText();

}  // namespace zv::app
