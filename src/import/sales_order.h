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
    uint32_t serverId = 0;  // "ID": KVSO_ID and the acknowledgement; never 0 once read
    rt::Date date;          // "TANGGAL": numbering date, header and lines; never empty once read
    int64_t division = 0;   // "DIVISI_ID": the division the order is written and numbered in
    // Header fields after ID and NO, from IMP_OWNID to KVSO_ID.
    FieldValues header;
    // Line fields, each from DBF_VLD to CATATAN; SALORD_ID is filled in when the header id is
    // known (its slot holds 0 until then).
    std::vector<FieldValues> lines;
};

// Minutes after midnight of "HH:MM": characters 1-2 are the hours and 4-5 the minutes, each
// read as a number whose non-digits count as 0 ("8:30" gives 8 hours and 0 minutes).
int64_t TimeToMinutes(const std::string& text);

// The order's server id: "ID" as a whole number from 1 to 4294967295 (a number, or a text of
// digits only); 0 when it is missing, zero, negative, fractional, too large or not a number.
// KVSO_ID 0 is what the package's own orders carry, so 0 must never be looked up or written.
uint32_t serverIdOf(const json::JSONOBJECT& order);

// A text member as it was sent. The JSON containers store every backslash of a text as the six
// characters \u005C (their ADD rule, kept for JSON written out); a table field must get the one
// backslash that was sent.
std::string sentText(const json::JSONOBJECT& object, const char* key);

// Reads order object `order`. `ownerId` goes to IMP_OWNID. Throws rt::RuntimeError when a member
// cannot be converted; `refusal` is set (and false returned) when the order has no server id
// (see serverIdOf), no readable date, or lines announced ("totalsaloex" above 0) but no
// "saloex" array.
bool readSalesOrder(const json::JSONOBJECT& order, uint16_t ownerId, SalesOrder& out,
                    std::string& refusal);

// The refusal text of an order without a server id.
inline constexpr const char* kNoServerId = "it has no server id";

}  // namespace zv::import
