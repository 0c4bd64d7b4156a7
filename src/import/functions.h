#pragma once
// Functions: the table access layer over the engine, used by the import cycle, the numbering and
// the start checks. Free functions on the process-wide workspace; every function works on the
// current work area unless it takes an alias (run a call in another area with
// workspace().runIn(alias, ...)).
//
// Engine refusals (open, field information, set order, seek, field get/put, ...) propagate as
// rt::RuntimeError to the one error handler; they never come back here as results.
// Messages go to the main window held by the application context (GLOBALVARIABLE::OWINSTARTING)
// when there is one. All calls run on the GUI thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "import/engine/workspace.h"
#include "runtime/date.h"
#include "runtime/value.h"

namespace zv::import {

// The program's work areas, shared by this layer, the import cycle and the settings table.
engine::Workspace& workspace();

// Opens `fileName` from `folder` in a new work area under `alias` and selects it. A file name
// with a folder in it ("\\" or "/") ignores `folder`. A separator is added to the folder unless
// it ends with one. A file missing under its exact name is looked for case-insensitively in the
// folder. Missing: "Missing file : <path> !" with the programmer information in an error box,
// false, nothing opened. Shared only when asked and the run-time's exclusive setting is off.
bool VOOpenTable(const std::string& fileName, std::string_view alias, const std::string& folder,
                 bool shared, bool readOnly = false);
// Closes the work area of `alias` (commit, release its locks). Empty or unknown alias: true.
bool VOCloseAlias(std::string_view alias);

// Width of a field of the current table. A missing field raises a run-time error (the handler
// reports it and ends the program) instead of ending it silently.
uint16_t VOFieldLen(std::string_view fieldName);
// Selects an order of the current table by name, or by number (0: natural order). A failure
// adds an error line with tray notice "CANNOT SET ORDER TO "<order>", ..." and gives false.
bool VOSetOrder(std::string_view orderName);
bool VOSetOrder(int orderNumber);
// Exact seek on the controlling order of the current table.
bool VOSeek(const rt::Value& key);

// The named field of the current record; a missing field shows the "not found <VOFieldGet>"
// error box and gives nil (read as 0 by numeric callers).
rt::Value VOFieldGet(std::string_view fieldName);
// Writes the named field; a missing field is silently skipped (nil). Otherwise returns value.
rt::Value VOFieldPut(std::string_view fieldName, const rt::Value& value);

// Guarded append: counts, appends a blank record and checks it is the new last record, empty,
// and ours; marks it valid (DBF_VLD) and keeps it locked. False when the engine refused the
// append or another user appended in between (the blank record then stays, unmarked).
bool VOAppend(bool releaseLocks);
// The same with the record count `countBefore` noted earlier by the caller.
bool VOAppendAfterCount(uint32_t countBefore, bool releaseLocks);

// Locks the current record, keeping other locks; true at once when it or the file is held.
// With checkDeletion a record with a TGL_HAPUS date is refused without a lock request. Where the
// table has KUNCI_OLEH, writes the lock marks (-1, today, time) and commits.
bool VOCHECKRLOCK(bool checkDeletion);
// VOCHECKRLOCK until it succeeds, with paced waits between attempts (lock_retry.h): retries > 0
// gives up after retries x lockRetryWait() of waiting (one last attempt then); retries <= 0
// tries without limit.
bool VORLockRetry(int retries, bool checkDeletion = true);
// Releases the lock of the current record only.
void VOUnlockRecord();

// Waits at least `milliseconds` (tick count, modulo 2^32) while the main window processes its
// waiting events, so that the GUI stays responsive.
void VOWait(uint32_t milliseconds);
// The longest wait between lock attempts, and the unit of their patience: 500 ms. Tests
// shorten it.
uint32_t lockRetryWait();
void setLockRetryWait(uint32_t milliseconds);

// Parts of a date; 0 for the empty date.
uint16_t year(rt::Date date);
uint16_t month(rt::Date date);
uint16_t day(rt::Date date);

}  // namespace zv::import
