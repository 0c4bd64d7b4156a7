#pragma once
// The run-time errors raised by JSON conversions (internal to the json library).
#include "runtime/value.h"

namespace zv::json::detail {

// Data type error: the view `operation` of JSONVALUE cannot read a payload of type `got`.
[[noreturn]] void typeMismatch(const char* operation, rt::Type got, rt::Type wanted);
// Numeric overflow: `value` does not fit the result of the view `operation`.
[[noreturn]] void numericOverflow(const char* operation, double value);

}  // namespace zv::json::detail
