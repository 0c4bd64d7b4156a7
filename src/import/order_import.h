#pragma once
// Writes one sales order into S_SALORD and S_SALOEX so that neither a refusal nor a crash at any
// single write leaves the package a wrong order: at every moment the package sees the order as
// it was before, or the new order complete, or an order it does not show at all (a header
// without the validity mark DBF_VLD "MTST") that the next delivery completes in place.
//
// Requires S_KONTNO, S_TABLID, S_SALORD and S_SALOEX open in the program's workspace. Records
// written stay locked until their tables close. Only records this process holds locked or
// appended are written.
//
// The writes of an order, in order (each step a commit):
//   new order (server id not in KVSO_ID):
//     1. counter locked, first free number; header appended and committed with every field,
//        NO, TANGGAL, DIVISI_ID, KVSO_ID and ID, but no validity mark; the number stored in the
//        counter, which is released only now, so another numbering process finds NO taken;
//     2. the lines appended, marked (nothing shows them while their header is unmarked);
//     3. the header's validity mark: the last write.
//   re-delivered order whose header is valid (the package shows the old order):
//     1. the new lines appended without the mark (the package ignores them);
//     2. the header rewritten with the new values and the mark taken off;
//     3. the old lines deleted and dated;
//     4. the new lines marked;
//     5. the header's mark.
//     A crash before 2 leaves the old order as it was plus unmarked lines that the next delivery
//     takes out; from 2 on the header is unmarked, so the order is hidden until it is completed.
//   header found without the mark (an import cut short): completed in place like a new order
//   from step 2: a missing record id is given, every live line of it deleted and dated, the new
//   lines appended marked, the header rewritten with its mark. A second header is never added.
//
// A refusal or an engine error part way takes back what was written: new lines lose their mark
// and are deleted; a new header loses its server id and is deleted; old lines deleted by this
// attempt live again and a rewritten valid header gets its old values back. When that itself
// fails, the header is left without its mark (the order hidden, completed at the next delivery)
// and the reason says so.
#include <cstdint>
#include <string>

#include "import/sales_order.h"

namespace zv::import {

struct OrderOutcome {
    bool imported = false;
    std::string failure;  // why not, for the user; empty when imported
    // Set when the engine found an index that no longer matches its table: the line to show.
    // The cycle writes nothing more this cycle.
    std::string halt;
};

OrderOutcome importOrder(const SalesOrder& order, uint16_t noWidth);

// Patience for a new record before an order is given up (a busy append lock), in lock-retry
// waits: about 5 s. The waits start short and grow (lock_retry.h).
inline constexpr int kAppendRetries = 10;
// Lock retries on a header or line of a re-delivered order.
inline constexpr int kRecordLockRetries = 50;

}  // namespace zv::import
