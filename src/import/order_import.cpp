#include "import/order_import.h"

#include <vector>

#include "import/accounting_tables.h"
#include "import/field_fit.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "runtime/call_level.h"

namespace zv::import {

namespace {
namespace t = tables;

struct Refused {
    std::string reason;
};

void putAll(engine::WorkArea& area, const FieldValues& values) {
    for (const auto& [name, value] : values)
        if (const int pos = area.fieldPos(name); pos > 0) area.fieldPut(pos, value);
}

void putIfPresent(engine::WorkArea& area, const char* name, const rt::Value& value) {
    if (const int pos = area.fieldPos(name); pos > 0) area.fieldPut(pos, value);
}

// Appends a record to the current table, giving up after kAppendAttempts.
bool appendBounded() {
    for (int attempt = 1; attempt <= kAppendAttempts; ++attempt) {
        if (VOAppend(/*releaseLocks=*/false)) return true;
        if (attempt < kAppendAttempts) VOWait(lockRetryWait() / 10);
    }
    return false;
}

// Takes the validity mark off a record this process holds; `remove` also deletes it and, for a
// header, clears its server id so that no later delivery finds it.
void invalidate(engine::WorkArea& area, uint32_t recno, bool remove) {
    area.goTo(recno);
    if (!area.isLocked(recno) && !area.isFileLocked()) return;
    putIfPresent(area, t::kValidity, rt::Value::text(""));
    if (remove) {
        putIfPresent(area, t::salord::kServerId, rt::Value::integer(0));
        area.deleteRecord();
    }
    area.commit();
}

// Records of one order written so far, undone together when the order is given up.
class OrderUndo {
  public:
    void header(uint32_t recno, bool isNew) { header_ = recno, headerIsNew_ = isNew; }
    void line(uint32_t recno) { lines_.push_back(recno); }
    void commit() { armed_ = false; }
    void undo() {
        if (!armed_) return;
        armed_ = false;
        auto& ws = workspace();
        ws.runIn(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (uint32_t r : lines_) invalidate(a, r, true);
        });
        if (header_ != 0)
            ws.runIn(t::salord::kAlias,
                     [&](engine::WorkArea& a) { invalidate(a, header_, headerIsNew_); });
    }

  private:
    bool armed_ = true;
    uint32_t header_ = 0;
    bool headerIsNew_ = false;
    std::vector<uint32_t> lines_;
};

// Releases the S_KONTNO counter record an abandoned new order still holds.
void releaseCounter() {
    workspace().runIn(t::kontno::kAlias, [](engine::WorkArea& a) { a.unlockAll(); });
}

// Live lines of header `headerId`, each locked; refuses when one cannot be locked.
std::vector<uint32_t> lockOldLines(int64_t headerId) {
    return workspace().runIn(t::saloex::kAlias, [&](engine::WorkArea& a) {
        if (!VOSetOrder(t::saloex::kHeader)) throw Refused{"the lines have no SALORD_ID order"};
        std::vector<uint32_t> found;
        const int headerPos = a.fieldPos(t::saloex::kHeader);
        for (VOSeek(rt::Value::integer(headerId));
             !a.eof() && a.fieldGet(headerPos) == rt::Value::integer(headerId); a.skip())
            found.push_back(a.recno());
        std::vector<uint32_t> live;
        const int datedPos = a.fieldPos(t::kDeletedOn);
        for (uint32_t r : found) {
            a.goTo(r);
            // A line already deleted and dated was taken out before; it stays as it is.
            if (a.deleted() || (datedPos > 0 && !a.fieldGet(datedPos).isBlank())) continue;
            if (!VORLockRetry(kRecordLockRetries))
                throw Refused{"a line of it is locked by another user"};
            live.push_back(r);
        }
        return live;
    });
}

OrderOutcome importOrderOrThrow(const SalesOrder& order, uint16_t noWidth) {
    auto& ws = workspace();
    engine::WorkArea& salord = *ws.find(t::salord::kAlias);
    engine::WorkArea& saloex = *ws.find(t::saloex::kAlias);

    if (std::string misfit = firstMisfit(salord, order.header); !misfit.empty())
        throw Refused{misfit};
    for (const FieldValues& line : order.lines)
        if (std::string misfit = firstMisfit(saloex, line); !misfit.empty()) throw Refused{misfit};

    bool found = ws.runIn(t::salord::kAlias, [&](engine::WorkArea&) {
        if (!VOSetOrder(t::salord::kOrderServerId))
            throw Refused{"the headers have no KVSO_ID order"};
        return VOSeek(rt::Value::integer(order.serverId));
    });

    OrderUndo undo;
    int64_t headerId = 0;
    uint32_t headerRecno = 0;
    std::vector<uint32_t> oldLines;
    try {
        if (found) {
            ws.runIn(t::salord::kAlias, [&](engine::WorkArea& a) {
                headerRecno = a.recno();
                const rt::Value id = a.fieldGet(a.fieldPos(t::salord::kId));
                headerId = id.isNumeric() ? id.asInt() : 0;
                if (headerId == 0) throw Refused{"its header has no record id"};
                if (!VORLockRetry(kRecordLockRetries))
                    throw Refused{"its header is locked by another user"};
            });
            oldLines = lockOldLines(headerId);
            undo.header(headerRecno, false);
        } else {
            ws.runIn(t::salord::kAlias, [&](engine::WorkArea& a) {
                const NumberingResult last =
                    KONTNO_GET(t::salord::kDocumentKind, t::salord::kDivision, order.date, true);
                if (!last.ok()) throw Refused{last.failure};
                int64_t number = last.value + 1;
                if (!VOSetOrder(t::salord::kOrderNo)) {
                    releaseCounter();
                    throw Refused{"the headers have no NO order"};
                }
                while (VOSeek(rt::Value::text(
                    KontNo_DocKey(number, order.date, t::salord::kDivision, noWidth))))
                    ++number;
                if (std::string misfit =
                        firstMisfit(a, {{t::salord::kNo, rt::Value::integer(number)}});
                    !misfit.empty()) {
                    releaseCounter();
                    throw Refused{misfit};
                }
                if (!appendBounded()) {
                    releaseCounter();
                    throw Refused{"no new header record could be appended"};
                }
                headerRecno = a.recno();
                undo.header(headerRecno, true);
                // Not valid until complete: the guarded append marked it.
                putIfPresent(a, t::kValidity, rt::Value::text(""));
                const NumberingResult stored =
                    KontNo_Put(t::salord::kDocumentKind, t::salord::kDivision, order.date, number);
                if (!stored.ok()) throw Refused{stored.failure};
                a.goTo(headerRecno);
                const NumberingResult id = TableID_Assign(
                    true, t::salord::kId, t::tablid::kSalordTable, t::tablid::kAlias);
                if (!id.ok() || id.value == 0)
                    throw Refused{id.ok() ? "no record id could be given" : id.failure};
                headerId = id.value;
                a.goTo(headerRecno);
                a.fieldPut(a.fieldPos(t::salord::kNo), rt::Value::integer(number));
            });
        }

        ws.runIn(t::salord::kAlias, [&](engine::WorkArea& a) {
            a.goTo(headerRecno);
            putAll(a, order.header);
            a.commit();
        });
        ws.runIn(t::saloex::kAlias, [&](engine::WorkArea& a) {
            for (uint32_t r : oldLines) {
                a.goTo(r);
                a.deleteRecord();
                putIfPresent(a, t::kDeletedOn, rt::Value::date(rt::Date::today()));
                a.commit();
            }
            for (FieldValues line : order.lines) {
                if (!appendBounded()) throw Refused{"no new line record could be appended"};
                undo.line(a.recno());
                for (auto& [name, value] : line)
                    if (name == t::saloex::kHeader) value = rt::Value::integer(headerId);
                putAll(a, line);
                a.commit();
            }
        });
    } catch (const Refused&) {
        undo.undo();
        throw;
    }
    undo.commit();
    return {true, {}};
}
}  // namespace

OrderOutcome importOrder(const SalesOrder& order, uint16_t noWidth) {
    ZV_CALL_LEVEL("IMPORTORDER");
    try {
        return importOrderOrThrow(order, noWidth);
    } catch (const Refused& refused) {
        return {false, refused.reason};
    }
}

}  // namespace zv::import
