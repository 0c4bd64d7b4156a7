#pragma once
// The command line of zvdemoserver.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "runtime/date.h"

namespace zv::demo {

struct CommandLine {
    uint16_t port = 0;
    std::string ordersFile;            // --orders
    std::optional<uint32_t> generate;  // --generate
    bool redeliver = false;
    uint64_t seed = 1;
    std::optional<uint32_t> dataId;
    size_t batch = 0;
    uint32_t firstId = 60001;
    rt::Date firstDay;  // --date; empty: today
    bool help = false;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments after the program name. Raises UsageError with the reason on a wrong one.
CommandLine parseCommandLine(std::span<const std::string> args);

std::string usageText();

}  // namespace zv::demo
