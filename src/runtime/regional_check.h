#pragma once
// The regional-settings check of start-up: the largest unsigned 32-bit number must convert to
// exactly its ten digits under the given settings (no grouping, no decimals).
#include "runtime/settings.h"

namespace zv::rt {

// 4143442847 (F6F7EB9F) does not fit a signed 32-bit integer, so it is held as a float without
// decimals; true when its number-to-text conversion, trimmed, is exactly 10 characters long.
bool regionalSettingsAcceptable(const Settings& s);

}  // namespace zv::rt
