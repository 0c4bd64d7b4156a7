#pragma once
// Writes one sales order into S_SALORD and S_SALOEX, all or nothing as far as other users can
// tell: an order that cannot be written completely leaves no record marked valid (DBF_VLD) that
// it did not hold before, and writes only records this process holds locked or appended.
//
// Requires S_KONTNO, S_TABLID, S_SALORD and S_SALOEX open in the program's workspace. Records
// written stay locked until their tables close.
//
//   re-delivered (found by KVSO_ID): lock header, lock every live old line -> rewrite header,
//       delete and date the old lines, append the new lines
//   new: counter locked -> free number -> header appended -> counter stored -> record id ->
//       header written -> lines appended
// A refusal before the first write changes nothing. A refusal after it (a line append that
// does not succeed, a counter or id that cannot be had) takes the validity mark off every
// record of the order written so far and deletes the new ones; a new header also loses its
// server id, so that the next delivery numbers the order afresh, while a re-delivered header
// keeps its place and is rewritten then.
#include <cstdint>
#include <string>

#include "import/sales_order.h"

namespace zv::import {

struct OrderOutcome {
    bool imported = false;
    std::string failure;  // why not, for the user; empty when imported
};

OrderOutcome importOrder(const SalesOrder& order, uint16_t noWidth);

// Attempts at a new record before an order is given up (a busy append lock); the wait between
// attempts is a tenth of the lock-retry wait.
inline constexpr int kAppendAttempts = 100;
// Lock retries on a header or line of a re-delivered order.
inline constexpr int kRecordLockRetries = 50;

}  // namespace zv::import
