#pragma once
// What a key or FOR expression may read of the record it is evaluated on.
//
// The table engine implements it over a record buffer; the expression evaluator only reads.
// Field values come as the program sees them: C as ANSI text with its trailing blanks (full
// width), N/F as float with the field's decimals (blank fields read as 0), I as integer, D as
// Date, L as logic.
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/value.h"

namespace zv::engine {

class RecordContext {
public:
    virtual ~RecordContext() = default;
    // The field's value; nullopt when the table has no field of that name. `upperName` is upper
    // case without alias prefix.
    virtual std::optional<rt::Value> field(std::string_view upperName) const = 0;
    virtual bool deleted() const = 0;
    virtual uint32_t recno() const = 0;
};

}  // namespace zv::engine
