/*
 * Takes out records that an import cut short left blank. takeOut walks one table along the order
 * keyed by the link field, starting at key 0, and collects live, unmarked records without a server
 * id. Each one is then locked, checked again under the lock, deleted and unlocked at once.
 * takeOutLeftovers does this for headers, then lines, and sums the counts.
 */
#include "import/order_leftovers.h"

#include <vector>

#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/numbering_detail.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
namespace t = tables;

bool unmarked(engine::WorkArea& area) {
    const int pos = area.fieldPos(t::kValidity);
    if (pos == 0) return false;  // without the mark nothing tells a leftover from a record
    const rt::Value v = area.fieldGet(pos);
    return v.type() != rt::Type::Text || rt::trimRight(v.asText()) != t::kValidMark;
}

int64_t numberIn(engine::WorkArea& area, const char* field) {
    const int pos = area.fieldPos(field);
    return pos > 0 ? detail::wholeNumber(area.fieldGet(pos)) : 0;
}

// Takes out the live unmarked records whose `keyField` (the key of `order`) is 0.
uint32_t takeOut(const char* alias, const char* order, const char* keyField, bool date) {
    return workspace().runIn(alias, [&](engine::WorkArea& a) -> uint32_t {
        // The table's order is restored afterwards; when the order is missing, nothing is searched
        // and 0 is returned.
        const std::string saved = a.orderName();
        if (!a.setOrder(order)) return 0;
        std::vector<uint32_t> found;
        // The walk begins where the seek of 0 lands and ends at the first record with a nonzero
        // key.
        for (a.seek(rt::Value::integer(0)); !a.eof() && numberIn(a, keyField) == 0; a.skip())
            if (!a.deleted() && unmarked(a) && numberIn(a, t::salord::kServerId) == 0)
                found.push_back(a.recno());
        uint32_t taken = 0;
        for (uint32_t r : found) {
            if (a.isLocked(r) || !a.rlock(r)) continue;  // ours is in use; theirs is in progress
            a.goTo(r);                                   // read again under the lock
            // A record changed since the walk, by another user or this process, is released
            // untouched.
            if (a.deleted() || !unmarked(a) || numberIn(a, keyField) != 0) {
                a.unlock(r);
                continue;
            }
            if (const int pos = a.fieldPos(t::salord::kServerId); pos > 0)
                a.fieldPut(pos, rt::Value::integer(0));
            a.deleteRecord();
            // Only lines are dated, since date is false for headers.
            if (const int pos = a.fieldPos(t::kDeletedOn); date && pos > 0)
                a.fieldPut(pos, rt::Value::date(rt::Date::today()));
            a.commit();
            a.unlock(r);
            ++taken;
        }
        a.setOrder(saved);
        return taken;
    });
}
}  // namespace

uint32_t takeOutLeftovers() {
    return takeOut(t::salord::kAlias, t::salord::kOrderId, t::salord::kId, false) +
           takeOut(t::saloex::kAlias, t::saloex::kOrderHeader, t::saloex::kHeader, true);
}

}  // namespace zv::import
