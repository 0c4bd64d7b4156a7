#pragma once
// What the kernel says about itself, for the operating-system line of the error report.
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

}  // namespace zv::platform
