// The guarded append: a new record is ours only when it is the record right after the count we
// noted, and blank; only then is it marked valid.
#include "import/accounting_tables.h"
#include "import/functions.h"

namespace zv::import {

namespace {
// Attempts, without waiting, to lock a new record the engine did not leave locked.
constexpr int kNewRecordLockAttempts = 52;
}  // namespace

bool VOAppend(bool releaseLocks) {
    return VOAppendAfterCount(workspace().currentOr("DBAPPEND").recCount(), releaseLocks);
}

bool VOAppendAfterCount(uint32_t countBefore, bool releaseLocks) {
    engine::WorkArea& area = workspace().currentOr("DBAPPEND");
    if (!area.append(releaseLocks) || area.netErr()) return false;
    if (area.fieldCount() > 0 && !area.fieldGet(1).isBlank()) return false;
    const uint32_t recno = area.recno();
    if (recno != countBefore + 1) return false;
    if (const int pos = area.fieldPos(tables::kValidity); pos > 0)
        area.fieldPut(pos, rt::Value::text(tables::kValidMark));
    if (!releaseLocks && !area.isLocked(recno) && !area.isFileLocked()) {
        for (int attempt = 0; attempt < kNewRecordLockAttempts; ++attempt)
            if (area.rlock(recno)) break;
    }
    return true;
}

}  // namespace zv::import
