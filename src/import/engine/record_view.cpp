/*
 * Lets key and FOR evaluation read a borrowed record buffer: fields by upper-case name, the
 * deletion flag from its first byte.
 */
#include "import/engine/record_view.h"

#include "import/engine/dbf_header.h"
#include "import/engine/dbf_record_codec.h"

namespace zv::engine {

std::optional<rt::Value> RecordView::field(std::string_view upperName) const {
    for (const FieldInfo& f : fields_) {
        if (f.name != upperName) continue;
        // Numeric fields keep the field's decimals with their value.
        if (f.type == 'N' || f.type == 'F')
            return rt::Value::floating(decodeNumber(record_, f), f.decimals);
        return decodeField(record_, f, oem_);
    }
    return std::nullopt;
}

bool RecordView::deleted() const {
    return record_[0] == kDbfDeleted;
}

}  // namespace zv::engine
