// Field access by name on the current work area.
#include <string>

#include "import/error_box.h"
#include "import/functions.h"
#include "runtime/runtime_error.h"

namespace zv::import {

uint16_t VOFieldLen(std::string_view fieldName) {
    engine::WorkArea& area = workspace().currentOr("DBFIELDINFO");
    // fieldPos gives 0 for a name the table lacks; each accessor here treats that 0 as the miss.
    const int pos = area.fieldPos(fieldName);
    if (pos == 0)
        rt::raise(rt::GenCode::NoVar, "DBFCDX", "DBFIELDINFO",
                  "field " + std::string(fieldName) + " not found in " + area.alias(), area.path());
    return area.fieldWidth(pos);
}

rt::Value VOFieldGet(std::string_view fieldName) {
    engine::WorkArea& area = workspace().currentOr("FIELDGET");
    const int pos = area.fieldPos(fieldName);
    if (pos == 0) {
        VOErrorBox("[Alias : " + area.alias() + "] -> FieldName \"" + std::string(fieldName) +
                   "\" not found <VOFieldGet> !");
        // Once the box is closed the caller carries on with nil rather than stopping.
        return {};
    }
    return area.fieldGet(pos);
}

rt::Value VOFieldPut(std::string_view fieldName, const rt::Value& value) {
    engine::WorkArea& area = workspace().currentOr("FIELDPUT");
    const int pos = area.fieldPos(fieldName);
    // Returns nil, not the value, so a caller can tell a skipped write from a done one.
    if (pos == 0) return {};
    area.fieldPut(pos, value);
    return value;
}

uint16_t year(rt::Date date) {
    // The empty date is checked first so it gives 0 rather than whatever year() gives for it.
    return date.empty() ? 0 : static_cast<uint16_t>(date.year());
}
uint16_t month(rt::Date date) {
    return date.empty() ? 0 : static_cast<uint16_t>(date.month());
}
uint16_t day(rt::Date date) {
    return date.empty() ? 0 : static_cast<uint16_t>(date.day());
}

}  // namespace zv::import
