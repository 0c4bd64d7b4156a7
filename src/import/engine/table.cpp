/*
 * Opens, creates and closes a DBF table and manages its current record buffer, pending change,
 * record count and locks. open reads the header in two passes, picks a LockScheme, opens the
 * structural index if one is found, recovers interrupted writes and positions on the first record.
 * fieldPut and setDeleted change only record_, after beginChange has saved original_ and the old
 * keys. commit then writes record_ either through the index's update or directly, and clears the
 * dirty state. append and the lock methods map record numbers to byte ranges through scheme_, and
 * track what this Table holds in locks_ and fileLocked_.
 */
#include "import/engine/table.h"

#include <cassert>
#include <cerrno>
#include <filesystem>

#include "import/engine/dbf_record_codec.h"
#include "import/engine/engine_error.h"
#include "import/engine/journal.h"
#include "import/engine/record_view.h"
#include "runtime/convert.h"
#include "runtime/settings.h"

namespace zv::engine {

namespace {

// The alias used when none is given: the file name without folder and extension, upper-cased, so a
// path ending in data/cust.dbf gives CUST.
std::string baseAlias(const std::string& path) {
    return rt::upper(std::filesystem::path(path).stem().string());
}

}  // namespace

// ---- open, create, close ----

std::unique_ptr<Table> Table::open(const std::string& path, std::string alias, bool shared,
                                   bool readOnly, const EngineOptions& options,
                                   std::shared_ptr<WorkspaceState> state) {
    const char* op = "DBUSEAREA";
    std::unique_ptr<Table> t(new Table);
    t->state_ = std::move(state);
    t->path_ = path;
    t->alias_ = alias.empty() ? baseAlias(path) : rt::upper(alias);
    t->shared_ = shared;
    t->readOnly_ = readOnly;
    // A shared open lets other processes open the file too, and an exclusive open refuses them;
    // that is why a sharing refusal is raised as GenCode::Shared below.
    t->file_ = platform::File::open(
        path, readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite,
        shared ? platform::Share::DenyNone : platform::Share::Exclusive);
    if (!t->file_) {
        int err = platform::lastOpenError();
        const bool inUse = platform::sharingRefused(err);
        raiseDb(inUse ? rt::GenCode::Shared : rt::GenCode::Open, op,
                inUse ? "file is in use by another" : "cannot open the table", path, err);
    }
    std::string error;
    // The header is read in two passes: first the fixed prefix, which gives headerLength, then the
    // whole header with its field descriptors.
    std::vector<uint8_t> bytes(kDbfHeaderPrefix);
    long long got = t->file_->readAt(0, bytes.data(), bytes.size());
    if (got < 0)
        raiseDb(rt::GenCode::Read, op, "cannot read the header", path, t->file_->lastError());
    // A short read shrinks the buffer, so the parser sees only the bytes the file really has.
    bytes.resize(static_cast<size_t>(got));
    auto header = parseDbfPrefix(bytes, &error);
    if (!header) raiseDb(rt::GenCode::Corruption, op, error, path);
    bytes.resize(header->headerLength);
    got = t->file_->readAt(0, bytes.data(), bytes.size());
    if (got < 0)
        raiseDb(rt::GenCode::Read, op, "cannot read the header", path, t->file_->lastError());
    bytes.resize(static_cast<size_t>(got));
    if (!parseDbfFields(bytes, *header, &error)) raiseDb(rt::GenCode::Corruption, op, error, path);
    t->header_ = std::move(*header);
    // When the size cannot be read, damage_ stays empty; otherwise a header count that the size
    // contradicts is kept, and canWrite then refuses writes.
    if (auto size = t->file_->size()) t->damage_ = dbfCountProblem(t->header_, *size);
    // oem_ decides how text is encoded and decoded, both in the record buffer and in the index
    // opened below.
    t->oem_ = !tableIsAnsi(t->header_.codePage, rt::settings().ansi);
    std::string cdxPath = TableIndex::locate(path);
    // The scheme is told whether a structural index exists, because FoxPro record lock offsets
    // differ without one.
    t->scheme_ =
        LockScheme(chooseLockScheme(t->header_.codePage, rt::settings().ansi, options.foxProLocks),
                   !cdxPath.empty(), t->header_.headerLength, t->header_.recordLength);
    if (!cdxPath.empty())
        t->index_ = TableIndex::open(cdxPath, t->header_, t->oem_, t->scheme_, readOnly, shared);
    // The buffer must have the record length before any positioning reads into it.
    t->record_.assign(t->header_.recordLength, ' ');
    // Recovery and journal preparation run only for writable tables that have an index, and before
    // goTop positions the cursor.
    if (t->index_ && !readOnly) {
        t->recoverInterruptedWrites();
        if (Journal* j = t->journal()) j->prepare();
    }
    t->goTop();
    return t;
}

// Turns the definitions into field descriptors, builds a header, adds the end-of-file byte and
// writes and syncs it, all under an exclusive create.
void Table::create(const std::string& path, const std::vector<FieldDef>& defs,
                   const EngineOptions& options) {
    const char* op = "DBCREATE";
    std::vector<FieldInfo> fields;
    for (const FieldDef& d : defs) {
        FieldInfo f;
        f.name = d.name;
        f.type = d.type;
        f.length = d.width;
        f.decimals = d.decimals;
        fields.push_back(std::move(f));
    }
    std::string error;
    std::vector<uint8_t> header =
        buildDbfHeader(0x03, fields, options.newTableCodePage, 0, rt::Date::today(), &error);
    // buildDbfHeader reports failure as an empty result, with the reason in error.
    if (header.empty()) raiseDb(rt::GenCode::Create, op, error, path);
    header.push_back(kDbfEofByte);
    auto file = platform::File::create(path, platform::Share::Exclusive);
    if (!file)
        raiseDb(rt::GenCode::Create, op, "cannot create the table", path,
                platform::lastOpenError());
    if (!file->writeAt(0, header.data(), header.size()) || !file->sync())
        raiseDb(rt::GenCode::Write, op, "cannot write the header", path, file->lastError());
}

// closed_ makes the destructor do nothing after an explicit close().
Table::~Table() {
    if (closed_) return;
    try {
        close();
    } catch (const std::exception& e) {
        // Often reached while unwinding from another error: a destructor must not throw, so
        // the lost change is told as a notice (its journal, if any, stays for recovery).
        noticeQuietly("table " + alias_ + ": the last change could not be written on closing (" +
                      e.what() + ")");
    } catch (...) {
        noticeQuietly("table " + alias_ + ": the last change could not be written on closing");
    }
}

// Notices are best effort: any exception from the workspace is swallowed, so the destructor stays
// non-throwing.
void Table::noticeQuietly(const std::string& text) noexcept {
    try {
        if (state_) state_->notice(text);
    } catch (...) {
    }
}

// closed_ is set before the commit, so a failing commit is not tried again by the destructor. The
// failure is held until the locks and files are released, and then rethrown.
void Table::close() {
    if (closed_) return;
    closed_ = true;
    std::exception_ptr failure;
    try {
        commit("DBCLOSEAREA");
    } catch (...) {
        failure = std::current_exception();
    }
    // The locks are released before file_ is reset, because releaseAllLocks unlocks through file_.
    releaseAllLocks();
    journal_.reset();
    index_.reset();
    file_.reset();
    if (failure) std::rethrow_exception(failure);
}

// ---- record buffer ----

void Table::readRecord(uint32_t recno, std::vector<uint8_t>& out, const char* operation) {
    // A short read counts as failure; an error code is taken from the file only when readAt
    // returned a negative value.
    out.resize(header_.recordLength);
    long long got = file_->readAt(header_.recordOffset(recno), out.data(), out.size());
    if (got != static_cast<long long>(out.size()))
        raiseDb(rt::GenCode::Read, operation, "cannot read record " + std::to_string(recno), path_,
                got < 0 ? file_->lastError() : 0);
}

// Every call refreshes knownCount_ from the file size. load and rlock rely on that count to skip
// the size query for records already known to exist.
uint32_t Table::recCount() {
    auto size = file_->size();
    if (!size)
        raiseDb(rt::GenCode::Read, "DBRECORDINFO", "cannot read the file size", path_,
                file_->lastError());
    knownCount_ = header_.recordCountFromSize(*size);
    return knownCount_;
}

// End of file is count + 1 with a blank buffer: for 10 records, recno becomes 11.
void Table::setEof(uint32_t count) {
    recno_ = count + 1;
    eof_ = true;
    blankRecord(record_.data(), record_.size(), header_.fields);
}

void Table::load(uint32_t recno, const char* operation) {
    bof_ = false;
    // A shared table only grows, so a record number within the last count seen needs no look
    // at the file size; one beyond it does.
    if (recno < 1 || recno > knownCount_) recCount();
    // Records 1..knownCount_ are read. Record 0, and any record past the refreshed count, fall
    // through to end of file.
    if (recno >= 1 && recno <= knownCount_) {
        long long got = file_->readAt(header_.recordOffset(recno), record_.data(), record_.size());
        if (got == static_cast<long long>(record_.size())) {
            recno_ = recno;
            eof_ = false;
            checkInvariants();
            return;
        }
        // Short: the end was cut back (an append that failed half way); past it is the end.
        if (got < 0 || recno <= recCount())
            raiseDb(rt::GenCode::Read, operation, "cannot read record " + std::to_string(recno),
                    path_, got < 0 ? file_->lastError() : 0);
    }
    // Reached for record 0, for a record past the count, or for a record that a shortened file cut
    // off.
    setEof(knownCount_);
    checkInvariants();
}

// ---- fields ----

const FieldInfo& Table::fieldInfo(int pos, const char* operation) const {
    // pos is 1-based, so 0 or a value past the field count raises GenCode::Bound.
    if (pos < 1 || pos > static_cast<int>(header_.fields.size()))
        raiseDb(rt::GenCode::Bound, operation,
                "field position " + std::to_string(pos) + " out of range", path_);
    return header_.fields[static_cast<size_t>(pos - 1)];
}

rt::Value Table::fieldGet(int pos) {
    // Reads from the buffer, so a fieldPut that is not yet committed is already visible.
    return decodeField(record_.data(), fieldInfo(pos, "FIELDGET"), oem_);
}

// Checks run in this order: read-only, damage recorded in the workspace for this path, canWrite
// (cached in writable_), and then, when needed, a current record and its lock.
void Table::requireWritable(const char* operation, bool needRecordLock) {
    if (readOnly_) raiseDb(rt::GenCode::ReadOnly, operation, "table is open read-only", path_);
    // Without a workspace state the damage check is skipped.
    if (auto damage = state_ ? state_->damaged(path_) : std::nullopt)
        raiseDb(rt::GenCode::Corruption, operation,
                "table " + alias_ + " is not written again in this run: " + *damage, path_);
    if (!writable_) {  // what canWrite() weighs does not change while the table is open
        std::string why;
        if (!canWrite(&why)) raiseDb(rt::GenCode::Unsupported, operation, why, path_);
        writable_ = true;
    }
    if (!needRecordLock) return;
    if (eof_) raiseDb(rt::GenCode::Bound, operation, "no current record (end of file)", path_);
    // isLocked is always true for an exclusive table, so only a shared table can fail here.
    if (!isLocked(recno_))
        raiseDb(rt::GenCode::Unlocked, operation,
                "record " + std::to_string(recno_) + " is not locked", path_);
}

// Only the first change since the last commit saves the before-image and the old keys. Later
// changes keep them, so commit removes the keys the record had before any change.
void Table::beginChange() {
    if (dirty_) return;
    original_ = record_;
    // The keys are evaluated over the still-unchanged buffer.
    if (index_) oldKeys_ = index_->keysOf(RecordView(header_.fields, record_.data(), recno_, oem_));
    dirty_ = true;
}

void Table::fieldPut(int pos, const rt::Value& value) {
    const FieldInfo& f = fieldInfo(pos, "FIELDPUT");
    requireWritable("FIELDPUT", true);
    // wasDirty tells whether this call started the change, so a failed encode undoes only a change
    // it began.
    const bool wasDirty = dirty_;
    beginChange();
    PutStatus status = encodeField(record_.data(), f, value, oem_);
    if (status == PutStatus::Ok) return;
    if (!wasDirty) {  // the buffer is unchanged: nothing to write
        dirty_ = false;
        oldKeys_.clear();
    }
    switch (status) {
        case PutStatus::TypeMismatch:
            raiseDb(rt::GenCode::DataType, "FIELDPUT",
                    "value of type " + std::string(rt::typeName(value.type())) +
                        " does not suit field " + f.name + " (" + f.type + ")",
                    path_);
        case PutStatus::Overflow:
            raiseDb(rt::GenCode::DataWidth, "FIELDPUT",
                    "numeric value is too large for field " + f.name + " (" +
                        std::to_string(f.length) + "," + std::to_string(f.decimals) + ")",
                    path_);
        // Any other status is reported as a field type that is not written.
        default:
            raiseDb(rt::GenCode::Unsupported, "FIELDPUT",
                    std::string("fields of type ") + f.type + " are not written", path_);
    }
}

// Setting the flag a record already has returns before beginChange, so the record does not become
// dirty and no commit write follows.
void Table::setDeleted(bool deleted, const char* operation) {
    requireWritable(operation, true);
    uint8_t flag = deleted ? kDbfDeleted : kDbfLive;
    if (record_[0] == flag) return;
    beginChange();
    record_[0] = flag;
}

// ---- commit ----

void Table::commit(const char* operation) {
    if (!dirty_) return;
    // The write and the undo both use this offset of the current record.
    const uint64_t offset = header_.recordOffset(recno_);
    auto writeRecord = [&] {
        if (!file_->writeAt(offset, record_.data(), record_.size()))
            raiseDb(rt::GenCode::Write, operation, "cannot write record " + std::to_string(recno_),
                    path_, file_->lastError());
    };
    if (index_) {
        std::vector<TagKey> newKeys =
            index_->keysOf(RecordView(header_.fields, record_.data(), recno_, oem_));
        // update receives both the write of the new bytes and a write that puts original_ back, so
        // it can place the record write among its key changes.
        TableIndex::RecordWrite write{
            writeRecord, [&] { file_->writeAt(offset, original_.data(), original_.size()); }};
        try {
            // A pending appended record passes no old keys, so every one of its new keys is
            // inserted.
            index_->update(recno_, keysPending_ ? nullptr : &oldKeys_, newKeys, operation, write,
                           journal());
        } catch (const rt::RuntimeError& e) {
            // The index still describes the record as it was: so does the buffer now. A new
            // record stays pending, so that a later commit still puts its keys in.
            if (e.record().genCode == rt::GenCode::Corruption)
                state_->markDamaged(path_, e.record().description);
            record_ = original_;
            dirty_ = keysPending_;
            if (!keysPending_) oldKeys_.clear();
            throw;
        } catch (...) {
            // Any other failure is undone in the same way.
            record_ = original_;
            dirty_ = keysPending_;
            if (!keysPending_) oldKeys_.clear();
            throw;
        }
    } else {
        writeRecord();
    }
    // Success also clears the pending flag, because the appended record now has its keys.
    dirty_ = false;
    keysPending_ = false;
    cursor_ = {};  // its key may have changed: position by the record from now on
    oldKeys_.clear();
    // The count is the appender's to write (append does, under the append lock); the date of
    // the last change is rewritten once a day.
    if (headerDate_ != rt::Date::today()) writeHeaderCount(operation);
    checkInvariants();
}

// The journal is created on first use, only when there is a workspace state to give its folder;
// otherwise null is returned.
Journal* Table::journal() {
    if (!journal_ && state_)
        journal_ = std::make_unique<Journal>(state_->journalFolder(), path_, state_->journalSync());
    return journal_.get();
}

void Table::flush() {
    const char* op = "DBCOMMIT";
    commit(op);
    // The sync is asked for only when the file reports unsynced writes.
    if (file_->hasUnsyncedWrites() && !file_->sync())
        raiseDb(rt::GenCode::Write, op, "cannot bring the table to disk", path_,
                file_->lastError());
    if (index_) index_->sync(op);
}

// A shared table needs the header (append) lock here. If another process holds it, the method
// returns without updating headerDate_, so a later commit tries again.
void Table::writeHeaderCount(const char* operation) {
    ByteRange h = scheme_.header();
    if (shared_ && !file_->lockRange(h.offset, h.length)) return;  // its holder rewrites it
    auto size = file_->size();
    std::vector<uint8_t> bytes =
        encodeDbfCountAndDate(size ? header_.recordCountFromSize(*size) : 0, rt::Date::today());
    bool ok = size && file_->writeAt(1, bytes.data(), bytes.size());
    // The error is taken before unlockRange has a chance to change it.
    int err = file_->lastError();
    if (shared_) file_->unlockRange(h.offset, h.length);
    if (!ok) raiseDb(rt::GenCode::Write, operation, "cannot write the header", path_, err);
    headerDate_ = rt::Date::today();
}

// ---- append ----

bool Table::append(bool releaseLocks) {
    const char* op = "DBAPPEND";
    // The commit comes first, because the buffer is about to be replaced by the new record.
    commit(op);
    requireWritable(op, false);
    netErr_ = false;
    // releaseLocks drops every record lock held, but not the file lock.
    if (releaseLocks) {
        for (uint32_t r : locks_) {
            ByteRange b = scheme_.record(r);
            file_->unlockRange(b.offset, b.length);
        }
        locks_.clear();
    }
    ByteRange h = scheme_.header();
    // A refused append lock is reported through netErr() and false, not by raising.
    if (shared_ && !file_->lockRange(h.offset, h.length)) {
        netErr_ = true;
        return false;
    }
    // This guard releases the append lock on every exit from here on, including raises.
    struct HeaderLock {
        Table* t;
        ByteRange h;
        ~HeaderLock() {
            if (t->shared_) t->file_->unlockRange(h.offset, h.length);
        }
    } headerLock{this, h};

    // The count is read under the append lock, so no other appender takes the same number: with 41
    // records on disk, the new one is 42.
    uint32_t count = recCount();
    uint32_t recno = count + 1;
    // The new record is locked unless the file lock, or a lock this Table already holds, covers
    // it.
    if (shared_ && !fileLocked_ && !locks_.count(recno)) {
        ByteRange r = scheme_.record(recno);
        if (!file_->lockRange(r.offset, r.length)) {
            netErr_ = true;
            return false;
        }
        locks_.insert(recno);
    }
    // The record length plus one byte, so the end-of-file mark goes right after the record in the
    // same write.
    std::vector<uint8_t> bytes(header_.recordLength + 1);
    blankRecord(bytes.data(), header_.recordLength, header_.fields);
    bytes.back() = kDbfEofByte;
    auto giveUpRecordLock = [&] {
        if (shared_ && locks_.erase(recno)) {
            ByteRange r = scheme_.record(recno);
            file_->unlockRange(r.offset, r.length);
        }
    };
    // The record and the header's count first, under the append lock; its keys go in once, at
    // its first commit. Until then the journal names it, so a crash leaves nothing that
    // recovery cannot find.
    try {
        // The journal notes the append before any byte of the record is written.
        if (index_) journal()->noteAppend(recno, op);
    } catch (...) {
        giveUpRecordLock();
        throw;
    }
    if (!file_->writeAt(header_.recordOffset(recno), bytes.data(), bytes.size())) {
        int err = file_->lastError();
        // Still under the append lock: cut back whatever part of the record reached the file.
        uint64_t end = header_.recordOffset(recno);
        // The file is cut back to where the new record began, and the end-of-file mark is put
        // back. Their results are ignored, because the write error is what gets raised.
        file_->truncate(end);
        file_->writeAt(end, &kDbfEofByte, 1);
        giveUpRecordLock();
        if (index_) {
            try {
                // Errors here are swallowed so that the original write error is the one raised.
                journal()->forget(recno, op);
            } catch (...) {
            }
        }
        raiseDb(rt::GenCode::Write, op, "cannot append a record", path_, err);
    }
    // The buffer becomes the blank record, without the end-of-file byte.
    record_.assign(bytes.begin(), bytes.end() - 1);
    original_ = record_;
    knownCount_ = recno;
    recno_ = recno;
    eof_ = bof_ = false;
    found_ = false;
    cursor_ = {};
    oldKeys_.clear();
    // With an index, the blank record is both dirty and pending, so the next commit inserts all
    // its keys even if no field changes.
    dirty_ = keysPending_ = index_ != nullptr;
    const rt::Date today = rt::Date::today();
    // The count is written directly, not through writeHeaderCount, because this code already holds
    // the append lock.
    std::vector<uint8_t> count7 = encodeDbfCountAndDate(recno, today);
    if (!file_->writeAt(1, count7.data(), count7.size()))
        raiseDb(rt::GenCode::Write, op, "cannot write the header", path_, file_->lastError());
    headerDate_ = today;
    checkInvariants();
    return true;
}

// ---- locks ----

bool Table::isLocked(uint32_t recno) const {
    // An exclusive table treats every record as locked.
    return !shared_ || fileLocked_ || locks_.count(recno) > 0;
}

bool Table::rlock(uint32_t recno) {
    if (isLocked(recno)) return true;
    // Refuses record 0 and records past the end. The file size is queried only when recno exceeds
    // the last count seen.
    if (recno < 1 || (recno > knownCount_ && recno > recCount())) return false;
    ByteRange r = scheme_.record(recno);
    if (!file_->lockRange(r.offset, r.length)) return false;
    // Next, the current record is refreshed, unless it has a change not yet committed or the
    // cursor is at end of file.
    locks_.insert(recno);
    // Another process may have written it until now.
    if (recno == recno_ && !dirty_ && !eof_) readRecord(recno, record_, "DBRLOCK");
    return true;
}

// Commits first, so the refresh at the end cannot throw away a change.
bool Table::flock() {
    if (isFileLocked()) return true;
    commit("DBRLOCK");
    // The file range covers every record byte; locks of one File merge, so the record locks
    // are given up first and the file lock stands for them.
    for (uint32_t r : locks_) {
        ByteRange b = scheme_.record(r);
        file_->unlockRange(b.offset, b.length);
    }
    ByteRange f = scheme_.file();
    if (!file_->lockRange(f.offset, f.length)) {
        // Take back the record locks we had; they were ours a moment ago.
        std::set<uint32_t> kept;
        // Relocking a record can fail if another process locked it in between; locks_ keeps only
        // the records regained.
        for (uint32_t r : locks_) {
            ByteRange b = scheme_.record(r);
            if (file_->lockRange(b.offset, b.length)) kept.insert(r);
        }
        locks_ = std::move(kept);
        return false;
    }
    locks_.clear();
    fileLocked_ = true;
    // With the file lock held, the current record is re-read from the file.
    if (!eof_ && !dirty_) readRecord(recno_, record_, "DBRLOCK");
    return true;
}

// Unlocking the current record commits it first. A record this Table does not hold is ignored, and
// an exclusive table does nothing.
void Table::unlock(uint32_t recno) {
    if (!shared_) return;
    if (recno == recno_) commit("DBUNLOCK");
    if (locks_.erase(recno)) {
        ByteRange b = scheme_.record(recno);
        file_->unlockRange(b.offset, b.length);
    }
}

void Table::unlockAll() {
    commit("DBUNLOCK");
    releaseAllLocks();
}

// Does not commit. Without a file, or for an exclusive table, there is nothing to release.
void Table::releaseAllLocks() {
    if (!file_ || !shared_) return;
    for (uint32_t r : locks_) {
        ByteRange b = scheme_.record(r);
        file_->unlockRange(b.offset, b.length);
    }
    locks_.clear();
    if (fileLocked_) {
        ByteRange f = scheme_.file();
        file_->unlockRange(f.offset, f.length);
        fileLocked_ = false;
    }
}

// ---- writability ----

bool Table::canWrite(std::string* why) {
    // The reasons are checked in order and the first match wins: read-only, DBF version, damage
    // found at open, then the index's refusal.
    std::string reason;
    if (readOnly_)
        reason = "table " + alias_ + " is open read-only";
    else if (!dbfVersionWritable(header_.version))
        reason = "table " + alias_ + " has DBF version " + std::to_string(header_.version) +
                 ", which is not written";
    else if (!damage_.empty())
        reason = "table " + alias_ + " is damaged: " + damage_;
    else if (index_) {
        if (auto refusal = index_->writeRefusal(alias_, true)) reason = *refusal;
    }
    if (why) *why = reason;
    return reason.empty();
}

void Table::addTag(const TagDef& tag) {
    const char* op = "ORDCREATE";
    if (shared_ || readOnly_)
        raiseDb(rt::GenCode::Shared, op, "creating a tag needs the table opened exclusively",
                path_);
    commit(op);
    writable_ = false;  // the new tag is weighed again
    if (!index_) {
        // The index file is named after the table with a .CDX extension: CUST.DBF gives CUST.CDX.
        std::filesystem::path cdx(path_);
        cdx.replace_extension(".CDX");
        index_ = TableIndex::create(cdx.string(), header_, oem_, scheme_);
        // Sets the structural index flag and writes the flags byte back at offset 28.
        header_.flags |= kDbfFlagStructuralIndex;
        if (!file_->writeAt(28, &header_.flags, 1))
            raiseDb(rt::GenCode::Write, op, "cannot write the header", path_, file_->lastError());
    }
    // The tag is built over the current record count, and each record is read through readRecord.
    index_->addTag(tag, recCount(), [this](uint32_t r, std::vector<uint8_t>& buffer) {
        readRecord(r, buffer, "ORDCREATE");
    });
}

// These are assertions only, so builds with NDEBUG check nothing. At end of file the buffer's
// first byte must be the live flag.
void Table::checkInvariants() const {
    assert(record_.size() == header_.recordLength);
    assert(!dirty_ || !eof_);
    assert(!fileLocked_ || locks_.empty());
    assert(shared_ || (locks_.empty() && !fileLocked_));
    assert(!eof_ || record_[0] == kDbfLive);
}

}  // namespace zv::engine
