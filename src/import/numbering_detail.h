#pragma once
// Helpers shared by the numbering files.
#include <cstdint>
#include <string>

#include "import/engine/work_area.h"
#include "runtime/value.h"

namespace zv::import::detail {

// The numbering period (GLOBALVARIABLE::WNOSECARA) and per-division switch; 0 and false
// without an application context.
uint16_t numberingPeriod();
bool perDivision();
// Decimal digits of `number`, left-padded with "0" to `width` (never cut).
std::string zeroPadded(int64_t number, int width);
// A field value as a whole number: nil and non-numbers 0, floats rounded.
int64_t wholeNumber(const rt::Value& value);
// Appends a record keeping other locks, retrying a refused append (another user holding the
// append lock) with paced waits (lock_retry.h); false when it never succeeded.
bool appendKeepingLocks(engine::WorkArea& area, int retries);

}  // namespace zv::import::detail
