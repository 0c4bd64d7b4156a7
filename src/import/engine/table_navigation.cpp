// Table: orders, seeks and movement through records (natural or index order).
#include "import/engine/engine_error.h"
#include "import/engine/record_view.h"
#include "import/engine/table.h"
#include "runtime/convert.h"

namespace zv::engine {

// ---- orders and navigation ----

bool Table::setOrder(std::string_view tagName) {
    // A blank or all-space name selects natural order and succeeds even when the table has no
    // index. The cursor is left untouched, because movement in natural order does not read it.
    if (rt::trim(tagName).empty()) {
        order_ = -1;
        return true;
    }
    if (!index_) return false;
    int t = index_->findTag(rt::trim(tagName));
    if (t < 0) return false;
    order_ = t;
    // Clearing the cursor makes the next indexed skip find the current record's place in the new
    // tag by its key. Otherwise it would step from an entry of the previous tag.
    cursor_ = {};
    checkInvariants();
    return true;
}

std::string Table::orderName() const {
    // index_ is dereferenced only when order_ >= 0, which setOrder sets only after findTag
    // succeeded on an existing index.
    return order_ < 0 ? std::string() : index_->tag(order_).name;
}

void Table::goTo(uint32_t recno) {
    // Each move commits first, so a pending change to the record being left is written together
    // with its keys before the position changes.
    commit("DBGOTO");
    found_ = false;
    load(recno, "DBGOTO");
    // An empty cursor makes a later indexed skip use the branch that locates this record by its
    // key.
    cursor_ = {};
}

void Table::goTop() {
    commit("DBGOTOP");
    found_ = false;
    if (order_ < 0) {
        load(1, "DBGOTOP");
    } else {
        IndexLock guard = index_->lock(IndexLock::Mode::Read, "DBGOTOP");
        cursor_ = index_->cdx().first(order_);
        // An empty tag yields an invalid cursor, so record 0 is loaded.
        load(cursor_.valid ? cursor_.recno : 0, "DBGOTOP");
    }
    // bof mirrors eof here, so a top with nothing to stand on reports both.
    bof_ = eof_;
}

void Table::goBottom() {
    commit("DBGOBOTTOM");
    found_ = false;
    if (order_ < 0) {
        load(recCount(), "DBGOBOTTOM");
    } else {
        IndexLock guard = index_->lock(IndexLock::Mode::Read, "DBGOBOTTOM");
        cursor_ = index_->cdx().last(order_);
        load(cursor_.valid ? cursor_.recno : 0, "DBGOBOTTOM");
    }
    bof_ = eof_;
}

bool Table::seek(const rt::Value& key) {
    const char* op = "DBSEEK";
    commit(op);
    if (order_ < 0) raiseDb(rt::GenCode::NoOrder, op, "no controlling order", path_);
    // seekKey gives nothing when the value's type does not fit the order's key; that case raises
    // DataType instead of returning false.
    auto k = index_->seekKey(order_, key);
    if (!k)
        raiseDb(rt::GenCode::DataType, op,
                std::string("seek value of type ") + rt::typeName(key.type()) +
                    " does not suit order " + index_->tag(order_).name,
                path_);
    IndexLock guard = index_->lock(IndexLock::Mode::Read, op);
    cursor_ = index_->cdx().find(order_, *k);
    found_ = cursor_.valid;
    load(found_ ? cursor_.recno : 0, op);
    // An index hit still counts as not found when loading its record ends at end of file.
    if (eof_) found_ = false;
    return found_;
}

std::optional<std::string> Table::positionKey() const {
    // Builds the record's key in the controlling tag from the bytes in memory while ignoring the
    // FOR condition, so even a record that fails it has a place to step from. Callers must have an
    // order set.
    return index_->keyOf(order_, RecordView(header_.fields, record_.data(), recno_, oem_),
                         /*honourFor=*/false);
}

void Table::skip(int64_t n) {
    const char* op = "DBSKIP";
    commit(op);
    found_ = false;
    // skip(0) rereads the current record unless at end of file.
    if (n == 0) {
        if (!eof_) load(recno_, op);
        return;
    }
    if (order_ >= 0) return skipIndexed(n);
    if (n > 0) {
        if (eof_) return;
        // The sum is taken in 64 bits. Any target above 0xFFFFFFFE loads record 0 instead of
        // wrapping around.
        uint64_t target = uint64_t(recno_) + uint64_t(n);
        load(target > 0xFFFFFFFEull ? 0 : static_cast<uint32_t>(target), op);
        return;
    }
    // From end of file, the first backward step lands on the last record and uses up one of n. For
    // example, skip(-1) stops there, while skip(-3) goes on two more.
    if (eof_) {
        uint32_t count = recCount();
        if (count == 0) {
            bof_ = true;
            return;
        }
        load(count, op);
        n += 1;
        if (n == 0) return;
    }
    int64_t target = int64_t(recno_) + n;
    // Going before record 1 stays on record 1 with bof set. For example, recno 2 with n = -5 gives
    // a target of -3, so record 1 is loaded. With recno 0 or an empty table, record 0 is loaded
    // instead.
    if (target < 1) {
        load(recno_ > 0 && recCount() > 0 ? 1 : 0, op);
        bof_ = true;
    } else {
        load(static_cast<uint32_t>(target), op);
    }
}

void Table::skipIndexed(int64_t n) {
    const char* op = "DBSKIP";
    CdxIndex& cdx = index_->cdx();
    IndexLock guard = index_->lock(IndexLock::Mode::Read, op);
    const bool forward = n > 0;
    CdxCursor c;
    // At end of file, a forward skip does nothing. A backward skip starts on the last entry, and
    // that counts as one step.
    if (eof_) {
        if (forward) return;
        c = cdx.last(order_);
        n += 1;
    } else {
        if (cursor_.valid && cursor_.recno == recno_ && cursor_.tag == order_) {
            // Step from the index entry we stand on, found again by its (key, recno): never
            // from a key recomputed from record bytes another process may be changing.
            c = cursor_;
            if (forward ? !cdx.next(c) : !cdx.prev(c)) c = {};
        } else {
            // Positioned by record number or changed by us: where the record's key stands
            // (also when it fails the FOR condition).
            std::optional<std::string> key = positionKey();
            c = key ? cdx.lowerBound(order_, *key, recno_) : CdxCursor{};
            // lowerBound gives the first entry at or after (key, recno). A forward skip must move
            // past it only when that entry is this record itself. Backwards, the entry before the
            // bound is the previous one; with no bound at all, the last entry is.
            bool onSelf = c.valid && c.recno == recno_ && c.key == *key;
            if (forward) {
                if (onSelf && !cdx.next(c)) c = {};
            } else if (c.valid) {
                if (!cdx.prev(c)) c = {};
            } else {
                c = cdx.last(order_);
            }
        }
        // Choosing c already took one step. For example, skip(3) leaves two steps for the loop.
        n += forward ? -1 : 1;
    }
    // The loop ends early once c runs off either end of the tag.
    while (n != 0 && c.valid) {
        if (forward) {
            cdx.next(c);
            --n;
        } else {
            cdx.prev(c);
            ++n;
        }
    }
    cursor_ = c;
    if (c.valid) {
        load(c.recno, op);
        return;
    }
    // Running off the end forward sets eof and clears bof.
    if (forward) {
        setEof(recCount());
        bof_ = false;
        return;
    }
    // Before the first entry: stay on the first, with bof.
    c = cdx.first(order_);
    cursor_ = c;
    load(c.valid ? c.recno : 0, op);
    bof_ = true;
}

}  // namespace zv::engine
