// Record ids from S_TABLID.
#include <string>

#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "import/numbering_detail.h"

namespace zv::import {

namespace {
namespace ti = tables::tablid;
// Attempts allowed to lock the counter record before the id is given up.
constexpr int kIdLockRetries = 100;
constexpr int kAppendRetries = 50;

// An empty alias selects the default counter table.
std::string counterAliasOr(std::string_view alias) {
    return alias.empty() ? std::string(ti::kAlias) : std::string(alias);
}

std::string counterName(const std::string& alias, uint32_t tableNumber) {
    return alias + ": the record id counter of table " + std::to_string(tableNumber) + " (" +
           TableID_Text(tableNumber) + ")";
}
}  // namespace

NumberingResult TABLEIDEX(std::string_view fieldName, uint32_t tableNumber,
                          std::string_view counterAlias) {
    const size_t width = VOFieldLen(fieldName);
    const std::string alias = counterAliasOr(counterAlias);
    return workspace().runIn(alias, [&](engine::WorkArea& area) -> NumberingResult {
        area.goTop();
        // Counted again before every append, so two importers filling the gap do not overshoot.
        while (area.recCount() < tableNumber) {
            if (!detail::appendKeepingLocks(area, kAppendRetries))
                return {0, counterName(alias, tableNumber) + " cannot be added !"};
            // Record n of the counter table belongs to table number n. For table 12 in a counter
            // table of 9 records, records 10, 11 and 12 are appended, each named by TableID_Text
            // of its own number.
            const uint32_t recno = area.recno();
            VOFieldPut(ti::kName, rt::Value::text(TableID_Text(recno)));
            area.commit();
            // Each new record is released at once, so the id record is the only one locked
            // afterwards.
            area.unlock(recno);
        }
        area.goTo(tableNumber);
        // Landing at end of file or on another record means the counter record is not there.
        if (area.eof() || area.recno() != tableNumber)
            return {0, counterName(alias, tableNumber) + " is missing !"};
        if (!VORLockRetry(kIdLockRetries))
            return {0, counterName(alias, tableNumber) + " is locked by another user !"};
        // The next id is the last id plus 1, read and written while the record lock from
        // VORLockRetry is held.
        const int64_t id = detail::wholeNumber(VOFieldGet(ti::kLastId)) + 1;
        // A field of width 5 takes ids up to 99999. Id 100000 is refused, every counter lock is
        // released, and the counter is not advanced.
        if (std::to_string(id).size() > width) {
            area.unlockAll();
            return {0, "Record id " + std::to_string(id) + " does not fit field " +
                           std::string(fieldName) + " (" + std::to_string(width) + ") !"};
        }
        VOFieldPut(ti::kLastId, rt::Value::integer(id));
        area.commit();
        // On success the counter lock stays held; TableID_Assign releases it at its end.
        return {id, {}};
    });
}

NumberingResult TableID_Assign(bool force, std::string_view fieldName, uint32_t tableNumber,
                               std::string_view counterAlias) {
    engine::WorkArea& target = workspace().currentOr("DBFIELDINFO");
    const int64_t present = detail::wholeNumber(VOFieldGet(fieldName));
    // Unless forced, an existing nonzero value is returned and the counter is left alone.
    if (!force && present != 0) return {present, {}};

    NumberingResult id = TABLEIDEX(fieldName, tableNumber, counterAlias);
    // Saved because the collision search below changes the target's order and position.
    const std::string savedOrder = target.orderName();
    const uint32_t savedRecno = target.recno();
    if (id.ok()) {
        // Ids already taken (written by hand, or by a user behind the counter) are skipped.
        while (id.ok() && VOSetOrder(fieldName)) {
            target.goTop();
            if (!VOSeek(rt::Value::integer(id.value))) break;
            id = TABLEIDEX(fieldName, tableNumber, counterAlias);
        }
        target.setOrder("");
        target.goTo(savedRecno);
    }
    // The id is written only into a blank field, and only under a record or file lock, taken here
    // if not already held.
    if (id.ok() && VOFieldGet(fieldName).isBlank()) {
        if (!target.isLocked(savedRecno) && !target.isFileLocked()) target.rlock(savedRecno);
        if (target.isLocked(savedRecno) || target.isFileLocked())
            VOFieldPut(fieldName, rt::Value::integer(id.value));
        else
            id = {0, target.alias() + ": record " + std::to_string(savedRecno) +
                         " is locked by another user, its id was not written !"};
    }
    // Order and position are restored whatever the outcome.
    target.setOrder(savedOrder);
    target.goTo(savedRecno);
    // Releases every lock in the counter table, including the id record still held from TABLEIDEX,
    // on success and on failure alike.
    workspace().runIn(counterAliasOr(counterAlias),
                      [](engine::WorkArea& counter) { counter.unlockAll(); });
    return id;
}

}  // namespace zv::import
