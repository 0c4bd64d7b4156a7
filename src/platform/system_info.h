#pragma once
// What the kernel says about itself, for the operating-system line of the error report.
#include <cstdint>
#include <optional>
#include <string>

namespace zv::platform {

struct KernelInfo {
    std::string system;   // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string machine;  // "x86_64"
};

// Empty when the kernel cannot be asked.
std::optional<KernelInfo> kernelInfo();

#ifdef _WIN32
// The running Windows version as the system itself knows it (not as a manifest makes it seem).
struct OsVersion {
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};
std::optional<OsVersion> osVersion();
#endif

}  // namespace zv::platform
