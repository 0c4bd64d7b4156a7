// Document counters in S_KONTNO.
#include <cstdio>
#include <string>

#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "import/numbering.h"
#include "import/numbering_detail.h"
#include "runtime/runtime_error.h"

namespace zv::import {

namespace {
namespace kt = tables::kontno;
constexpr int kCounterLockRetries = 50;

std::string busy(uint16_t kind, int64_t division, rt::Date date) {
    return std::string(kt::kAlias) + ": the counter of kind " + std::to_string(kind) +
           ", division " + std::to_string(division) + ", year " +
           std::to_string(import::year(date)) + " is locked by another user !";
}

// The counter field of the date's period; empty for a period without counter.
std::string periodField(rt::Date date) {
    char name[16];
    switch (static_cast<tables::Period>(detail::numberingPeriod())) {
        case tables::Period::Year:
            return kt::kYearCounter;
        case tables::Period::Month:
            std::snprintf(name, sizeof name, "%s%02d", kt::kCounterPrefix, date.month());
            return name;
        case tables::Period::Day:
            std::snprintf(name, sizeof name, "%s%02d%02d", kt::kCounterPrefix, date.month(),
                          date.day());
            return name;
    }
    return {};
}

struct CounterKey {
    int64_t kind, division, year;
};

bool holdsKey(engine::WorkArea& area, const CounterKey& key) {
    return detail::wholeNumber(VOFieldGet(kt::kKind)) == key.kind &&
           detail::wholeNumber(VOFieldGet(kt::kDivision)) == key.division &&
           detail::wholeNumber(VOFieldGet(kt::kYear)) == key.year && !area.deleted();
}

// The counter record of `key` that everyone keeps: the lowest live record holding it. Two users
// who both found no record each append one; each looks again after writing its key, and the
// higher record gives way. A blank record below `mine` that another user still holds may be such
// a record whose key is not written yet, so it is waited for (within the counter patience).
uint32_t firstCounterRecord(engine::WorkArea& area, const CounterKey& key, uint32_t mine) {
    LockRetryPacer pacer(kCounterLockRetries);
    for (;;) {
        bool unkeyedHeld = false;
        for (uint32_t recno = 1; recno < mine; ++recno) {
            area.goTo(recno);
            if (holdsKey(area, key)) return recno;
            if (!VOFieldGet(kt::kKind).isBlank() || area.deleted() || area.isLocked(recno))
                continue;
            if (area.rlock(recno))
                area.unlock(recno);
            else
                unkeyedHeld = true;
        }
        if (!unkeyedHeld || !pacer.wait()) return mine;
    }
}

// Our duplicate counter record, never read or counted from: unmarked, deleted, released.
void giveUpCounterRecord(engine::WorkArea& area, uint32_t recno) {
    area.goTo(recno);
    if (const int pos = area.fieldPos(tables::kValidity); pos > 0)
        area.fieldPut(pos, rt::Value::text(""));
    area.deleteRecord();
    area.commit();
    area.unlock(recno);
}

// The yearly counter every S_KONTNO has; a table without it is refused like any field access.
int yearCounterPos(engine::WorkArea& area) {
    const int pos = area.fieldPos(kt::kYearCounter);
    if (pos == 0)
        rt::raise(rt::GenCode::NoVar, "DBFCDX", "FIELDGET",
                  std::string("field ") + kt::kYearCounter + " not found", area.path());
    return pos;
}
}  // namespace

NumberingResult KontNo_Seek(uint16_t kind, int64_t division, rt::Date date, bool lock) {
    if (date.empty()) return {};
    if (!detail::perDivision()) division = 0;
    return workspace().runIn(kt::kAlias, [&](engine::WorkArea& area) -> NumberingResult {
        area.skip(0);
        VOSetOrder(kt::kOrder);
        const std::string key = detail::zeroPadded(kind, VOFieldLen(kt::kKind)) +
                                detail::zeroPadded(division, VOFieldLen(kt::kDivision)) +
                                detail::zeroPadded(import::year(date), 4);
        // A record found while its creator was still looking again may have given way to a
        // lower one by the time we hold it; it is deleted then, and a second seek finds the
        // lower one. A deleted record found twice is the only one there is, used as ever.
        for (uint32_t deletedOne = 0; VOSeek(rt::Value::text(key));) {
            const bool heldBefore = area.isLocked(area.recno());
            if (lock && !VORLockRetry(kCounterLockRetries)) return {0, busy(kind, division, date)};
            if (!area.deleted() || area.recno() == deletedOne || heldBefore) return {1, {}};
            deletedOne = area.recno();
            if (lock) VOUnlockRecord();
        }
        if (!detail::appendKeepingLocks(area, kCounterLockRetries))
            return {0, busy(kind, division, date)};
        const CounterKey wanted{kind, division, import::year(date)};
        const uint32_t mine = area.recno();
        VOFieldPut(kt::kKind, rt::Value::integer(kind));
        VOFieldPut(kt::kYear, rt::Value::integer(wanted.year));
        VOFieldPut(kt::kDivision, rt::Value::integer(division));
        area.commit();
        const uint32_t winner = firstCounterRecord(area, wanted, mine);
        if (winner != mine) {
            giveUpCounterRecord(area, mine);
            area.goTo(winner);
            if (lock && !VORLockRetry(kCounterLockRetries)) return {0, busy(kind, division, date)};
            return {1, {}};
        }
        area.goTo(mine);
        if (!lock) VOUnlockRecord();
        return {1, {}};
    });
}

NumberingResult KONTNO_GET(uint16_t kind, int64_t division, rt::Date date, bool lock) {
    NumberingResult seek = KontNo_Seek(kind, division, date, lock);
    if (!seek.ok() || seek.value == 0) return {0, seek.failure};
    const std::string field = periodField(date);
    if (field.empty()) return {};
    return workspace().runIn(kt::kAlias, [&](engine::WorkArea& area) -> NumberingResult {
        if (field == kt::kYearCounter)
            return {detail::wholeNumber(area.fieldGet(yearCounterPos(area))), {}};
        return {detail::wholeNumber(VOFieldGet(field)), {}};
    });
}

NumberingResult KontNo_Put(uint16_t kind, int64_t division, rt::Date date, int64_t last) {
    NumberingResult seek = KontNo_Seek(kind, division, date, true);
    if (!seek.ok() || seek.value == 0) return {0, seek.failure};
    const std::string field = periodField(date);
    return workspace().runIn(kt::kAlias, [&](engine::WorkArea& area) -> NumberingResult {
        if (field == kt::kYearCounter)
            area.fieldPut(yearCounterPos(area), rt::Value::integer(last));
        else if (!field.empty())
            VOFieldPut(field, rt::Value::integer(last));
        area.commit();
        VOUnlockRecord();
        return {1, {}};
    });
}

NumberingResult firstFreeDocumentNumber(uint16_t kind, rt::Date date, uint16_t noWidth) {
    return firstFreeDocumentNumber(kind, tables::salord::kDivision, date, noWidth);
}

NumberingResult firstFreeDocumentNumber(uint16_t kind, int64_t division, rt::Date date,
                                        uint16_t noWidth) {
    if (!detail::perDivision()) division = 0;
    NumberingResult last = KONTNO_GET(kind, division, date, true);
    if (!last.ok()) return last;
    int64_t number = last.value + 1;
    // Without the order (already reported as an error line) there is nothing to search in.
    if (VOSetOrder(tables::salord::kOrderNo)) {
        while (VOSeek(rt::Value::text(KontNo_DocKey(number, date, division, noWidth)))) ++number;
    }
    return {number, {}};
}

}  // namespace zv::import
