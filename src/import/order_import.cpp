/*
 * Imports one sales order through OrderWrite: importOrder runs one attempt and, when it is refused
 * or the engine throws, asks the same object to take back what it wrote. run() checks that every
 * value fits its field, then looks the header up by server id in S_SALORD. A found header and its
 * live S_SALOEX lines are locked; a missing header is appended with a fresh document number and
 * record id. As each write happens, OrderWrite's fields record it (appended record numbers, lines
 * deleted here, a rewritten header, a counter still held), and takeBack() undoes only what they
 * record.
 */
#include "import/order_import.h"

#include <filesystem>
#include <vector>

#include "import/accounting_tables.h"
#include "import/field_fit.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "import/numbering.h"
#include "import/numbering_detail.h"
#include "runtime/call_level.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::import {

namespace {
namespace t = tables;

// Thrown for a refusal the user should read; importOrder turns its reason into the outcome's
// failure and then takes back what was written.
struct Refused {
    std::string reason;
};

template <class F>
auto in(const char* alias, F&& f) {
    return workspace().runIn(alias, std::forward<F>(f));
}

// Fields the table lacks (position 0) are skipped, so one value set serves tables with or without
// optional fields.
void putIfPresent(engine::WorkArea& area, const char* name, const rt::Value& value) {
    if (const int pos = area.fieldPos(name); pos > 0) area.fieldPut(pos, value);
}

void putAll(engine::WorkArea& area, const FieldValues& values) {
    for (const auto& [name, value] : values) putIfPresent(area, name.c_str(), value);
}

rt::Value mark(bool valid) {
    return rt::Value::text(valid ? t::kValidMark : "");
}

// A table without the validity field counts every record as complete.
bool isValid(engine::WorkArea& area) {
    const int pos = area.fieldPos(t::kValidity);
    if (pos == 0) return true;
    const rt::Value v = area.fieldGet(pos);
    // Trailing blanks are trimmed so a padded field still matches; any non-text value counts as
    // unmarked.
    return v.type() == rt::Type::Text && rt::trimRight(v.asText()) == t::kValidMark;
}

bool holds(engine::WorkArea& area, uint32_t recno) {
    return area.isLocked(recno) || area.isFileLocked();
}

// Appends a record to the current table, giving up once the append patience is spent.
bool appendBounded() {
    LockRetryPacer pacer(kAppendRetries);
    // Each refused append spends one paced wait; once the patience is spent, one last append
    // decides the result.
    while (!VOAppend(/*releaseLocks=*/false))
        if (!pacer.wait()) return VOAppend(/*releaseLocks=*/false);
    return true;
}

// A live line of a found header: its record number, whether it carried the mark, and whether this
// attempt deleted it (only such lines are recalled by takeBack).
struct OldLine {
    uint32_t recno = 0;
    bool valid = false;
    bool deletedHere = false;
};

// One attempt at writing an order, remembering what it wrote so that it can be taken back.
class OrderWrite {
  public:
    OrderWrite(const SalesOrder& order, uint16_t noWidth) : order_(order), noWidth_(noWidth) {}

    // Throws Refused, or rt::RuntimeError from the engine.
    void run() {
        refuseMisfits();
        const bool found = in(t::salord::kAlias, [&](engine::WorkArea&) {
            if (!VOSetOrder(t::salord::kOrderServerId))
                throw Refused{"the headers have no KVSO_ID order"};
            return VOSeek(rt::Value::integer(order_.serverId));
        });
        if (found) {
            takeFoundHeader();
            lockOldLines();
        } else {
            appendHeader();
        }
        // wasValid_ stays false for an appended header, so a new order also goes through
        // completeOrder.
        if (wasValid_)
            writeOverValidOrder();
        else
            completeOrder();
    }

    // Takes back what run() wrote; empty when all of it was, else what stopped it.
    std::string takeBack();

  private:
    // Runs before any write, so a value that does not fit refuses the order with nothing to take
    // back; lines are checked against S_SALOEX.
    void refuseMisfits() {
        const std::string misfit = in(
            t::salord::kAlias, [&](engine::WorkArea& a) { return firstMisfit(a, order_.header); });
        if (!misfit.empty()) throw Refused{misfit};
        in(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (const FieldValues& line : order_.lines)
                if (std::string m = firstMisfit(a, line); !m.empty()) throw Refused{m};
        });
    }

    void takeFoundHeader() {
        in(t::salord::kAlias, [&](engine::WorkArea& a) {
            header_ = a.recno();
            // A dated header is never locked (the lock check refuses it), so waiting is useless.
            if (const int pos = a.fieldPos(t::kDeletedOn); pos > 0) {
                const rt::Value on = a.fieldGet(pos);
                if (!on.isBlank())
                    throw Refused{"it was deleted in the package on " +
                                  rt::dateToText(on.asDate())};
            }
            if (a.deleted()) throw Refused{"it was deleted in the package"};
            // A refusal up to here leaves nothing written: isNew_ and headerRewritten_ stay false,
            // so takeBack touches no header.
            if (!VORLockRetry(kRecordLockRetries))
                throw Refused{"its header is locked by another user"};
            wasValid_ = isValid(a);
            headerId_ = detail::wholeNumber(a.fieldGet(a.fieldPos(t::salord::kId)));
            if (wasValid_) {
                // A valid header needs its id because its lines are found and written by it; its
                // written fields are saved for takeBack to restore.
                if (headerId_ == 0) throw Refused{"its header has no record id"};
                for (const char* name : t::salord::kWrittenFields)
                    if (const int pos = a.fieldPos(name); pos > 0)
                        headerBefore_.emplace_back(name, a.fieldGet(pos));
            } else if (headerId_ == 0) {
                // Cut short before its record id was written.
                const NumberingResult id = TableID_Assign(
                    false, t::salord::kId, t::tablid::kSalordTable, t::tablid::kAlias);
                if (!id.ok() || id.value == 0)
                    throw Refused{id.ok() ? "no record id could be given" : id.failure};
                headerId_ = id.value;
                // Back to the header before committing, since assigning the id searches the order
                // named like the field and may move the record pointer.
                a.goTo(header_);
                a.commit();
            }
        });
    }

    // Every live line of the header, locked; dated lines were taken out before and stay so.
    void lockOldLines() {
        in(t::saloex::kAlias, [&](engine::WorkArea& a) {
            if (!VOSetOrder(t::saloex::kOrderHeader))
                throw Refused{"the lines have no SALORD_ID order"};
            const int headerPos = a.fieldPos(t::saloex::kHeader);
            // Record numbers are gathered first and locked after, so moving to each record and
            // locking it does not disturb the walk along the SALORD_ID order.
            std::vector<uint32_t> found;
            for (VOSeek(rt::Value::integer(headerId_));
                 !a.eof() && detail::wholeNumber(a.fieldGet(headerPos)) == headerId_; a.skip())
                found.push_back(a.recno());
            const int datedPos = a.fieldPos(t::kDeletedOn);
            for (uint32_t r : found) {
                a.goTo(r);
                if (a.deleted() || (datedPos > 0 && !a.fieldGet(datedPos).isBlank())) continue;
                if (!VORLockRetry(kRecordLockRetries))
                    throw Refused{"a line of it is locked by another user"};
                oldLines_.push_back({r, isValid(a)});
            }
        });
    }

    // Header appended and committed unmarked with its number and id while the counter is held.
    void appendHeader() {
        in(t::salord::kAlias, [&](engine::WorkArea& a) {
            if (!a.setOrder(t::salord::kOrderNo)) throw Refused{"the headers have no NO order"};
            const NumberingResult number = firstFreeDocumentNumber(
                t::salord::kDocumentKind, order_.division, order_.date, noWidth_);
            if (!number.ok()) throw Refused{number.failure};
            // Set as soon as the counter is locked, so any refusal below lets takeBack release it
            // and the number stays unstored.
            counterHeld_ = true;
            const FieldValues no = {{t::salord::kNo, rt::Value::integer(number.value)}};
            // Checked before the append, so a number too wide for NO never leaves an appended
            // header behind.
            if (std::string misfit = firstMisfit(a, no); !misfit.empty()) throw Refused{misfit};
            if (!appendBounded()) throw Refused{"no new header record could be appended"};
            header_ = a.recno();
            isNew_ = true;
            putAll(a, order_.header);
            putAll(a, no);
            // Written after putAll of the header, so the header stays unmarked even if
            // order_.header carries the mark.
            putIfPresent(a, t::kValidity, mark(false));
            const NumberingResult id =
                TableID_Assign(true, t::salord::kId, t::tablid::kSalordTable, t::tablid::kAlias);
            if (!id.ok() || id.value == 0)
                throw Refused{id.ok() ? "no record id could be given" : id.failure};
            headerId_ = id.value;
            a.goTo(header_);
            a.commit();
            // The number is stored only after the header with NO is committed, and storing it
            // releases the counter, so another numbering process finds NO taken.
            const NumberingResult stored =
                KontNo_Put(t::salord::kDocumentKind, order_.division, order_.date, number.value);
            if (!stored.ok()) throw Refused{stored.failure};
            counterHeld_ = false;
        });
    }

    void writeOverValidOrder() {
        // Lines go in unmarked first, so until the header loses its mark the package shows only
        // the old lines.
        appendLines(/*valid=*/false);
        in(t::salord::kAlias, [&](engine::WorkArea& a) {
            a.goTo(header_);
            putAll(a, order_.header);
            putIfPresent(a, t::kValidity, mark(false));
            a.commit();
            headerRewritten_ = true;  // a failed commit is taken back by the engine
        });
        // Only after the header is unmarked, so deleting old lines never shows a valid header with
        // missing lines.
        deleteOldLines();
        in(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (uint32_t r : newLines_) setMark(a, r, true);
        });
        in(t::salord::kAlias, [&](engine::WorkArea& a) { setMark(a, header_, true); });
    }

    // The header is unmarked already: nothing shows the order until its mark.
    void completeOrder() {
        // Old lines go before new ones are appended; a refusal in between leaves the header
        // unmarked, so the gap never shows.
        deleteOldLines();
        appendLines(/*valid=*/true);
        in(t::salord::kAlias, [&](engine::WorkArea& a) {
            a.goTo(header_);
            putAll(a, order_.header);  // its validity mark among them
            a.commit();
        });
    }

    void appendLines(bool valid) {
        in(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (FieldValues line : order_.lines) {
                if (!appendBounded()) throw Refused{"no new line record could be appended"};
                newLines_.push_back(a.recno());
                for (auto& [name, value] : line) {
                    if (name == t::saloex::kHeader) value = rt::Value::integer(headerId_);
                    if (name == t::kValidity) value = mark(valid);
                }
                putAll(a, line);
                a.commit();
            }
        });
    }

    void deleteOldLines() {
        in(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (OldLine& line : oldLines_) {
                a.goTo(line.recno);
                // Set before the delete so takeBack recalls the line even if the commit below
                // throws.
                line.deletedHere = true;
                a.deleteRecord();
                putIfPresent(a, t::kDeletedOn, rt::Value::date(rt::Date::today()));
                a.commit();
            }
        });
    }

    static void setMark(engine::WorkArea& a, uint32_t recno, bool valid) {
        a.goTo(recno);
        putIfPresent(a, t::kValidity, mark(valid));
        a.commit();
    }

    const SalesOrder& order_;
    uint16_t noWidth_;
    uint32_t header_ = 0;
    int64_t headerId_ = 0;
    bool isNew_ = false;
    bool wasValid_ = false;  // found with its mark: the package shows the old order
    // True while the S_KONTNO record is locked for a number not yet stored.
    bool counterHeld_ = false;
    // Set only after the rewrite's commit; takeBack restores a valid header only then.
    bool headerRewritten_ = false;
    FieldValues headerBefore_;
    std::vector<OldLine> oldLines_;
    std::vector<uint32_t> newLines_;
};

std::string OrderWrite::takeBack() {
    std::string stopped;
    // Each step runs on its own: an engine error is caught, its text kept only if it is the first,
    // and the remaining steps still run.
    auto attempt = [&](const char* alias, auto&& step) {
        try {
            in(alias, step);
        } catch (const rt::RuntimeError& e) {
            if (stopped.empty()) stopped = e.what();
        }
    };
    attempt(t::saloex::kAlias, [&](engine::WorkArea& a) {
        for (uint32_t r : newLines_) {
            a.goTo(r);
            if (!holds(a, r)) continue;
            putIfPresent(a, t::kValidity, mark(false));
            a.deleteRecord();
            putIfPresent(a, t::kDeletedOn, rt::Value::date(rt::Date::today()));
            a.commit();
        }
    });
    if (isNew_) {
        // No later delivery may find it: server id cleared as well.
        attempt(t::salord::kAlias, [&](engine::WorkArea& a) {
            a.goTo(header_);
            if (!holds(a, header_)) return;
            putIfPresent(a, t::kValidity, mark(false));
            putIfPresent(a, t::salord::kServerId, rt::Value::integer(0));
            a.deleteRecord();
            a.commit();
        });
    } else if (wasValid_ && headerRewritten_) {
        attempt(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (const OldLine& line : oldLines_) {
                if (!line.deletedHere || !line.valid) continue;  // unmarked leftovers stay out
                a.goTo(line.recno);
                a.recall();
                putIfPresent(a, t::kDeletedOn, rt::Value::date(rt::Date()));
                a.commit();
            }
        });
        // The old values with the mark only over the old lines all live again; else hidden.
        attempt(t::salord::kAlias, [&](engine::WorkArea& a) {
            a.goTo(header_);
            // Any failure in the steps above leaves the header unmarked rather than valid over
            // lines that may be incomplete.
            if (stopped.empty())
                putAll(a, headerBefore_);
            else
                putIfPresent(a, t::kValidity, mark(false));
            a.commit();
        });
    }
    if (counterHeld_) attempt(t::kontno::kAlias, [](engine::WorkArea& a) { a.unlockAll(); });
    return stopped;
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}
}  // namespace

OrderOutcome importOrder(const SalesOrder& order, uint16_t noWidth) {
    ZV_CALL_LEVEL("IMPORTORDER");
    OrderWrite write(order, noWidth);
    OrderOutcome outcome;
    try {
        write.run();
        outcome.imported = true;
        return outcome;
    } catch (const Refused& refused) {
        outcome.failure = refused.reason;
    } catch (const rt::RuntimeError& e) {
        outcome.failure = e.what();
        // Only a corruption code sets halt; other engine errors fail just this order.
        if (e.record().genCode == rt::GenCode::Corruption)
            outcome.halt = fileName(e.record().fileName) + ": " + e.record().description +
                           "; no more orders are written this cycle";
    }
    // Runs after any refusal or engine error; its own failure is added to the reason.
    if (std::string stopped = write.takeBack(); !stopped.empty())
        outcome.failure += "; what it wrote could not all be taken back (" + stopped +
                           "), so it stays hidden until it is delivered again";
    return outcome;
}

}  // namespace zv::import
