#pragma once
// Millisecond tick count since an unspecified start, wrapping modulo 2^32 like the platform's
// GetTickCount; callers compare ticks with unsigned subtraction.
#include <cstdint>

namespace zv::platform {

uint32_t tickCount();

}  // namespace zv::platform
