#include "runtime/regional_check.h"

#include "runtime/convert.h"

namespace zv::rt {

bool regionalSettingsAcceptable(const Settings& s) {
    // A ten-digit whole float; any group separators the settings add make the trimmed text longer
    // than ten.
    const Value probe = Value::floating(4143442847.0, 0);
    return trim(numberToText(probe, s)).size() == 10;
}

}  // namespace zv::rt
