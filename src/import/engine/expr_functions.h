#pragma once
// The functions an index expression may call, with their compile-time type rules.
//
// Names are case-insensitive and may be shortened to four or more letters when the prefix
// names one function only (SUBS, ALLT, STRZ). Calls with the wrong number or types of
// arguments, and functions outside this list, are CompileErrors: a key we cannot compute
// exactly must never be written.
#include <string>
#include <string_view>

#include "import/engine/expr_node.h"

namespace zv::engine::expr {

// `upperName` as written (upper case). CompileError when unknown or misused.
NodePtr makeFunction(std::string_view upperName, Args args);

}  // namespace zv::engine::expr
