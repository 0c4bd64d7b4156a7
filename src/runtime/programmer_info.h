#pragma once
// The programmer information text: the active call levels from a starting level, appended to some
// error boxes of the table layer so that a report names where it came from.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/call_level.h"

namespace zv::rt {

// Text for the levels start+1, start+2, ... of `stack` (level n is stack[n-1], innermost first):
// a header of underscores, then per level "Line: " with the line padded to five digits by zeros,
// three blanks and the procedure name; stops at a level without a line and after fifteen levels.
// Lines are separated by CR LF.
std::string programmerInformation(uint16_t startLevel, const std::vector<CallFrame>& stack);
// The same for the current call stack; level 1 is the procedure that asks.
std::string programmerInformation(uint16_t startLevel);

}  // namespace zv::rt
