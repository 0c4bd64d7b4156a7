#pragma once
// The run-time errors of the table engine: subsystem "DBFCDX", the operation, the file, and the
// operating system's code (errno here; the platform's own code on another platform).
#include <string>

#include "runtime/runtime_error.h"

namespace zv::engine {

inline constexpr const char* kSubsystem = "DBFCDX";

[[noreturn]] void raiseDb(rt::GenCode code, const char* operation, std::string description,
                          const std::string& fileName, int osCode = 0);

}  // namespace zv::engine
