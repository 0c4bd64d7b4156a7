// The record-lock protocol: deletion check, lock marks, paced retries.
#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
std::string timeOfDay() {
    rt::Settings colons = rt::settings();
    colons.timeSep = ':';
    return rt::timeNow(colons);
}

void putIfPresent(engine::WorkArea& area, const char* field, const rt::Value& value) {
    if (const int pos = area.fieldPos(field); pos > 0) area.fieldPut(pos, value);
}
}  // namespace

bool VOCHECKRLOCK(bool checkDeletion) {
    engine::WorkArea& area = workspace().currentOr("DBRLOCK");
    const uint32_t recno = area.recno();
    if (area.isFileLocked() || area.isLocked(recno)) return true;
    if (checkDeletion) {
        if (const int pos = area.fieldPos(tables::kDeletedOn);
            pos > 0 && !area.fieldGet(pos).isBlank())
            return false;
    }
    if (!area.rlock(recno)) return false;
    if (const int pos = area.fieldPos(tables::kLockedBy); pos > 0) {
        area.fieldPut(pos, rt::Value::integer(tables::kImporterUser));
        putIfPresent(area, tables::kLockedOn, rt::Value::date(rt::Date::today()));
        putIfPresent(area, tables::kLockedAt, rt::Value::text(timeOfDay()));
        area.commit();
    }
    return true;
}

bool VORLockRetry(int retries, bool checkDeletion) {
    LockRetryPacer pacer(retries);
    while (!VOCHECKRLOCK(checkDeletion))
        if (!pacer.wait()) return VOCHECKRLOCK(checkDeletion);
    return true;
}

void VOUnlockRecord() {
    engine::WorkArea& area = workspace().currentOr("DBRUNLOCK");
    area.unlock(area.recno());
}

}  // namespace zv::import
