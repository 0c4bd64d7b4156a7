#pragma once
// Document numbers (S_KONTNO, per kind, division and period) and record ids (S_TABLID, per
// table) shared with the accounting package's other users.
//
// The numbering period and the per-division switch come from the application context
// (GLOBALVARIABLE::WNOSECARA, LNOPERDIVISI, set at Start); the division-id width is set at Start
// too. S_KONTNO, S_TABLID and the table receiving ids must be open (VOOpenTable).
//
// Locking order of a new sales order: KONTNO_GET(lock) takes the S_KONTNO record and holds it
// through the caller's append until KontNo_Put stores the number and releases it;
// TableID_Assign holds S_TABLID record <table number> from reading LAST_ID to its end.
// A counter that cannot be locked within its retries is never read or written: the result
// carries a failure text naming it, and the caller abandons the record.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/date.h"

namespace zv::import {

// Outcome of a numbering step. On failure `failure` says which counter was busy or what did not
// fit (a line for the user), `value` is 0 and nothing was written under a lock we did not hold.
struct NumberingResult {
    int64_t value = 0;
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// Width of S_DIVISI ID, the division part of document keys; read at Start.
void setDivisionIdWidth(uint16_t width);
uint16_t divisionIdWidth();

// Makes the S_KONTNO record of kind, division (0 unless per-division numbering) and the date's
// year current, creating it when missing; with `lock` it is locked (and stays locked).
// value 1: the record is current; value 0: empty date, there is no counter.
NumberingResult KontNo_Seek(uint16_t kind, int64_t division, rt::Date date, bool lock);
// The last number used in the date's period (0 when none, for an empty date or a period other
// than day, month, year). With `lock` the counter record stays locked for KontNo_Put.
NumberingResult KONTNO_GET(uint16_t kind, int64_t division, rt::Date date, bool lock);
// Stores `last` as the last number used in the date's period, commits and releases the counter
// record. value 1 when the counter record was current (also when the period stores nothing),
// 0 for an empty date.
NumberingResult KontNo_Put(uint16_t kind, int64_t division, rt::Date date, int64_t last);

// Document number of a new sales order: the counter of `kind` (division 0) and the date's
// period plus 1, raised past every number whose key `KontNo_DocKey(n, date, 0, noWidth)` the
// current table (S_SALORD, its order "NO" selected here) already holds. On success the S_KONTNO
// record stays locked: the caller appends its record, then stores the number with KontNo_Put
// (or, giving the number up, unlocks the counter record or closes S_KONTNO). A table without
// order "NO" gets the line of VOSetOrder and the counter's number unsearched.
NumberingResult firstFreeDocumentNumber(uint16_t kind, rt::Date date, uint16_t noWidth);
// The same in `division` (used with per-division numbering, else 0): its counter and its keys.
NumberingResult firstFreeDocumentNumber(uint16_t kind, int64_t division, rt::Date date,
                                        uint16_t noWidth);

// Key of order "NO" of S_SALORD: number padded to `noWidth` (S_SALORD NO) + KontNo_Suffix.
std::string KontNo_DocKey(int64_t number, rt::Date date, int64_t division, uint16_t noWidth);
// Period part (year 4, + month 2, + day 2 as the period asks) + the division padded to the
// division-id width with per-division numbering.
std::string KontNo_Suffix(int year, int month, int day, int64_t division);

// Next record id of table number `tableNumber` from the counter table `counterAlias` (empty:
// "S_TABLID"), for the field `fieldName` of the current table. Appends missing counter records
// up to the table number. The counter record stays locked on success.
NumberingResult TABLEIDEX(std::string_view fieldName, uint32_t tableNumber,
                          std::string_view counterAlias);
// Gives the current record its id: an id not yet present in the order named like the field,
// written when the field is empty (forced or not). Without `force` an existing id is returned
// as it is. Releases the counter table's locks. value 0 is always a failure.
NumberingResult TableID_Assign(bool force, std::string_view fieldName, uint32_t tableNumber,
                               std::string_view counterAlias);
// TEXT_ID of a counter record: "S_SALORD" for 28, "UNKNOWN" otherwise.
std::string TableID_Text(uint32_t recordNumber);

}  // namespace zv::import
