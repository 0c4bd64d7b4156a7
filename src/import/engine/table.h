#pragma once
// Table: one DBF file opened in one work area, with its structural index, cursor, pending change
// and locks. Internal to the engine; callers use WorkArea.
//
// Sharing rules kept here:
//  - Record bytes are not trusted across a lock: the record buffer is re-read on every
//    positioning (goTo, skip, seek, top, bottom) and after a record lock is taken. The record
//    count is read from the file size whenever a record past the last count seen is asked for
//    (and always under the append lock): records of a shared table are only ever added. Index
//    pages stay cached while the index's change counter stands still (index_lock.h).
//  - A change is made to the buffer and written by commit() ("go cold"), under the index writer
//    lock and in this order: the new keys that differ go into their tags, then the record
//    bytes, then the old keys (evaluated before the first change) come out; then, on the first
//    commit of a day, the header's date and count are rewritten (an append writes them too).
//    So the record is findable by a key it has at every write,
//    and a crash between two writes leaves at most one extra entry per tag (the new key before
//    the record is written, the old one after), never a missing one. Before the first index
//    write the change is noted in the intent journal (journal.h), with the before-image of
//    every index block it overwrites, and marked done after. Positioning, append, unlock and
//    close commit first.
//  - Appends follow the append protocol: append lock, record count from the file size, lock of
//    the new record, the append noted in the journal, blank record and end-of-file byte
//    written, header count rewritten, append lock released. The new record has no keys yet:
//    it is pending, and its first commit puts every key in (also when no field changed). A
//    crash before that commit leaves a record without keys that the journal names.
//  - A change whose index update fails is taken back: the index keeps the old keys and the
//    record its old bytes. An old key missing from its tag (the index does not match the
//    table) raises GenCode::Corruption and marks the table damaged in the Workspace, which
//    refuses further writes to it.
//  - Recovery: a writable open first looks for journals of this table whose writer died and
//    mends what they name (table_recovery.cpp), reporting it as one notice.
//  - Closing from the destructor never throws: a failed final commit becomes a notice.
//  - In shared mode a record is changed only while this work area holds its lock (or the file
//    lock).
//
// Invariants (checkInvariants): eof() implies recno() == recCount at positioning + 1 and a blank
// buffer; dirty() implies a current record that this work area may write; every record in
// locks_ is locked on the file by this Table's File.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/engine/dbf_header.h"
#include "import/engine/lock_scheme.h"
#include "import/engine/table_index.h"
#include "import/engine/table_types.h"
#include "import/engine/workspace_state.h"
#include "platform/file.h"
#include "runtime/value.h"

namespace zv::engine {

class Journal;

class Table {
  public:
    // Raises (operation "DBUSEAREA") when the table or its index cannot be opened or read.
    static std::unique_ptr<Table> open(const std::string& path, std::string alias, bool shared,
                                       bool readOnly, const EngineOptions& options,
                                       std::shared_ptr<WorkspaceState> state);
    // Creates an empty table; raises (operation "DBCREATE").
    static void create(const std::string& path, const std::vector<FieldDef>& fields,
                       const EngineOptions& options);
    ~Table();  // closes; a failed final commit goes to the notices (call close() to see it)

    // Commits, releases every lock and closes the files. Raises a failed commit after the
    // locks are released.
    void close();

    const std::string& alias() const { return alias_; }
    const std::string& path() const { return path_; }
    bool shared() const { return shared_; }
    bool readOnly() const { return readOnly_; }
    bool oem() const { return oem_; }
    const DbfHeader& header() const { return header_; }
    const LockScheme& lockScheme() const { return scheme_; }
    TableIndex* index() { return index_.get(); }
    // What the open found wrong with the table file itself ("" when nothing): a header count
    // that its size contradicts. Such a table is read but never written.
    const std::string& damage() const { return damage_; }

    // Field access; pos is 1-based.
    const FieldInfo& fieldInfo(int pos, const char* operation) const;
    rt::Value fieldGet(int pos);
    void fieldPut(int pos, const rt::Value& value);

    bool setOrder(std::string_view tagName);
    int order() const { return order_; }
    std::string orderName() const;

    bool seek(const rt::Value& key);
    bool found() const { return found_; }
    void goTop();
    void goBottom();
    void goTo(uint32_t recno);
    void skip(int64_t n);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    uint32_t recno() const { return recno_; }
    uint32_t recCount();

    bool append(bool releaseLocks);
    bool netErr() const { return netErr_; }
    void setDeleted(bool deleted, const char* operation);
    bool deleted() const { return !eof_ && record_[0] == kDbfDeleted; }
    void commit(const char* operation = "DBCOMMIT");
    // commit(), then fdatasync of the table and index files that have unsynced writes.
    void flush();

    bool rlock(uint32_t recno);
    bool flock();
    void unlock(uint32_t recno);
    void unlockAll();
    bool isLocked(uint32_t recno) const;
    bool isFileLocked() const { return !shared_ || fileLocked_; }
    std::vector<uint32_t> lockList() const { return {locks_.begin(), locks_.end()}; }

    bool canWrite(std::string* why);
    void addTag(const TagDef& tag);

    // Reads record `recno` into `out` (sized to the record length); raises on a failed read.
    void readRecord(uint32_t recno, std::vector<uint8_t>& out, const char* operation);
    // Asserted in debug builds after every operation that moves or changes.
    void checkInvariants() const;

  private:
    Table() = default;
    void load(uint32_t recno, const char* operation);  // positions on recno or end of file
    void setEof(uint32_t count);
    void requireWritable(const char* operation, bool needRecordLock);
    void beginChange();
    void writeHeaderCount(const char* operation);
    std::optional<std::string> positionKey() const;
    void skipIndexed(int64_t n);
    void releaseAllLocks();
    Journal* journal();
    void recoverInterruptedWrites();
    void noticeQuietly(const std::string& text) noexcept;

    std::string path_;
    std::string alias_;
    bool shared_ = true;
    bool readOnly_ = false;
    bool oem_ = false;
    std::unique_ptr<platform::File> file_;
    DbfHeader header_;
    LockScheme scheme_{LockSchemeKind::Clipper, false, 0, 0};
    std::unique_ptr<TableIndex> index_;

    std::vector<uint8_t> record_;
    uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
    bool netErr_ = false;
    int order_ = -1;  // tag number, -1 = natural order

    std::shared_ptr<WorkspaceState> state_;
    std::unique_ptr<Journal> journal_;  // made at the first write that needs it

    bool dirty_ = false;
    bool keysPending_ = false;       // the current record was appended and has no keys yet
    std::vector<uint8_t> original_;  // the record before its first change
    std::vector<TagKey> oldKeys_;    // its keys then
    CdxCursor cursor_;               // last index position, used when no key can be evaluated

    bool writable_ = false;    // canWrite() said yes
    uint32_t knownCount_ = 0;  // the record count as last read from the file size
    rt::Date headerDate_;      // the date we last wrote into the header (none yet: empty)

    std::set<uint32_t> locks_;
    bool fileLocked_ = false;
    bool closed_ = false;
    std::string damage_;
};

}  // namespace zv::engine
