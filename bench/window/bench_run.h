#pragma once
// What both window benchmarks start with: the number of orders from the command line
// (--orders N, default 47,662: the order count of a 50 MB reply from a real shop) and a fresh
// scratch folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zv::bench {

inline uint32_t ordersArgument(int argc, char** argv) {
    uint32_t orders = 47662;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--orders") orders = static_cast<uint32_t>(std::atol(argv[i + 1]));
    return orders;
}

// A new folder under the system's temporary folder, named `prefix` and a unique ending.
inline std::string scratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

}  // namespace zv::bench
