/*
 * Finds the first value the engine's field encoder would refuse. Each value is encoded into a
 * throwaway buffer that reaches the end of its field, so the real record is never touched.
 */
#include "import/field_fit.h"

#include <vector>

#include "import/engine/dbf_record_codec.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
// Renders a refused value for the message: numbers as text, dates as dtos, texts in quotes, and
// any other value by its type name.
std::string shown(const rt::Value& v) {
    if (v.isNumeric()) return rt::numberToText(v);
    if (v.type() == rt::Type::Date) return v.asDate().dtos();
    if (v.type() == rt::Type::Text) return "\"" + v.asText() + "\"";
    return rt::typeName(v.type());
}
}  // namespace

std::string firstMisfit(engine::WorkArea& area, const FieldValues& values) {
    std::vector<uint8_t> scratch;
    for (const auto& [name, value] : values) {
        const int pos = area.fieldPos(name);
        if (pos == 0) continue;
        const engine::FieldInfo& f = area.fieldInfo(pos);
        // The engine's own encoder on a scratch record answers exactly as the write would.
        scratch.assign(f.offset + f.length, ' ');
        if (engine::encodeField(scratch.data(), f, value, /*oem=*/false) != engine::PutStatus::Ok)
            return "field " + name + " cannot hold " + shown(value);
    }
    return {};
}

}  // namespace zv::import
