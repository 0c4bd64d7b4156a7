#pragma once
// A sales order of the server's reply, read out of its JSON object into the values the tables
// receive, in the order they are written. Reading is separate from writing so that an order
// whose values cannot be read or stored is refused before any record is touched.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/json_object.h"
#include "runtime/date.h"
#include "runtime/value.h"

namespace zv::import {

// (field name, value) pairs in writing order.
using FieldValues = std::vector<std::pair<std::string, rt::Value>>;

struct SalesOrder {
    uint32_t serverId = 0;  // "ID": KVSO_ID and the acknowledgement
    rt::Date date;          // "TANGGAL": numbering date, header and lines
    // Header fields after ID and NO, from IMP_OWNID to KVSO_ID.
    FieldValues header;
    // Line fields, each from DBF_VLD to CATATAN; SALORD_ID is filled in when the header id is
    // known (its slot holds 0 until then).
    std::vector<FieldValues> lines;
};

// Minutes after midnight of "HH:MM": characters 1-2 are the hours and 4-5 the minutes, each
// read as a number whose non-digits count as 0 ("8:30" gives 8 hours and 0 minutes).
int64_t TimeToMinutes(const std::string& text);

// Reads order object `order`. `ownerId` goes to IMP_OWNID. Throws rt::RuntimeError when a member
// cannot be converted; `refusal` is set (and false returned) when the order has lines announced
// ("totalsaloex" above 0) but no "saloex" array.
bool readSalesOrder(const json::JSONOBJECT& order, uint16_t ownerId, SalesOrder& out,
                    std::string& refusal);

}  // namespace zv::import
