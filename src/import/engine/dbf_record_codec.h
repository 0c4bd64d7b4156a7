#pragma once
// Field values <-> the bytes of one DBF record.
//
// Encodings (per field type; "text" means ASCII in the record):
//   C  bytes in the table's code page, right-padded with blanks; OEM tables convert to and from
//      the program's ANSI text unless the VFP binary flag (0x04) is set
//   N,F  text, right-aligned, blank-padded, '.' as decimal point, exactly `decimals` digits after
//      it; all blanks (or a writer's '*' overflow fill) read as 0
//   D  "YYYYMMDD", eight blanks for the empty date
//   L  'T','t','Y','y' true; anything else false; written 'T'/'F'
//   I  int32; Y int64 = value * 10000; B double (VFP)
//   M, T, G and other kinds are read as nil and never written, so their bytes stay intact.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "import/engine/field_info.h"
#include "runtime/value.h"

namespace zv::engine {

enum class PutStatus {
    Ok,
    TypeMismatch,  // the value's kind does not suit the field
    Overflow,      // the number does not fit the field's width
    Unsupported,   // a field kind we never write
};

rt::Value decodeField(const uint8_t* record, const FieldInfo& f, bool oem);
// Writes `v` into the field's bytes; on any status but Ok the record is unchanged.
PutStatus encodeField(uint8_t* record, const FieldInfo& f, const rt::Value& v, bool oem);

// The field's numeric value (N, F, I, Y, B); 0 for blanks. For key evaluation and callers that
// need the double behind a decimal field.
double decodeNumber(const uint8_t* record, const FieldInfo& f);

// Fills the record with the blank record of the table: ' ' deletion flag, blanks in every text
// kind, zero bytes in binary kinds.
void blankRecord(uint8_t* record, size_t recordLength, const std::vector<FieldInfo>& fields);

}  // namespace zv::engine
