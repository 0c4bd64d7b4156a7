/*
 * Forwards GetTickCount, whose millisecond count already wraps modulo 2^32.
 */
#include "platform/ticks.h"

#include <windows.h>

namespace zv::platform {

uint32_t tickCount() { return ::GetTickCount(); }

}  // namespace zv::platform
