#pragma once
// WorkArea: one open table with its cursor, current order and locks, as the callers see it.
//
// A work area belongs to a Workspace (workspace.h), which opens and closes it. Every operation
// that fails the way the run-time reports failures raises rt::RuntimeError with subsystem
// "DBFCDX", the operation's name ("DBSEEK", "FIELDPUT", ...), the file name and the OS code.
// Lock requests never wait: they answer at once and callers retry.
//
// Record numbers count from 1. Field positions count from 1; 0 means "no such field".
//
// Lock states of a work area (changed only by the functions named):
//   none --rlock(r)/append()--> records {r, ...} --unlock(r)/unlockAll()/close--> none
//   any  --flock()--> file (records kept) --unlockAll()/close--> none
// The append (header) lock and the index lock are held only inside one call.
//
// Not thread-safe: one thread uses a work area at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/field_info.h"
#include "import/engine/table_types.h"
#include "runtime/value.h"

namespace zv::engine {

class Table;

class WorkArea {
  public:
    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    const std::string& alias() const;
    const std::string& path() const;
    bool shared() const;
    bool readOnly() const;

    // ---- structure ----
    int fieldCount() const;
    int fieldPos(std::string_view name) const;  // 0 when missing
    // Position out of range raises (Bound).
    const FieldInfo& fieldInfo(int pos) const;
    uint16_t fieldWidth(int pos) const { return fieldInfo(pos).length; }
    char fieldType(int pos) const { return fieldInfo(pos).type; }
    uint8_t fieldDecimals(int pos) const { return fieldInfo(pos).decimals; }
    const std::string& fieldName(int pos) const { return fieldInfo(pos).name; }

    // ---- field values of the current record ----
    // Text (ANSI, full width), integer (N without decimals, I), float with the field's decimals,
    // date, logic; nil for kinds not read (memo, datetime, ...) and at end of file.
    rt::Value fieldGet(int pos);
    // Raises: wrong kind (DataType), a number too wide for the field (DataWidth; nothing is
    // written), read-only table, record not locked in shared mode (Unlocked), an unwritable
    // table (see canWrite).
    void fieldPut(int pos, const rt::Value& value);

    // ---- orders ----
    // Selects the tag of that name (case-insensitive); false, with the order unchanged, when the
    // table has none. An empty name selects natural (record-number) order.
    bool setOrder(std::string_view tagName);
    std::string orderName() const;  // "" in natural order
    std::vector<std::string> orderNames() const;

    // Exact seek on the current order (soft seek off, no scope): a character key shorter than
    // the key length matches as a prefix; numbers and dates by value. Not found: end of file.
    bool seek(const rt::Value& key);
    bool found() const;

    // ---- navigation (in the current order; deleted records are visible) ----
    void goTop();
    void goBottom();
    void goTo(uint32_t recno);
    void skip(int64_t n = 1);
    bool eof() const;
    bool bof() const;
    uint32_t recno() const;
    uint32_t recCount();  // from the file size, so other processes' appends count

    // ---- changes ----
    // Appends a blank record as the last one, locked by this work area; releaseLocks drops the
    // other record locks first. The record is in the file at once; its keys go into the tags at
    // its first commit (the next commit, positioning, append, unlock or close), also when no
    // field was changed, so a seek does not find it before then. False with netErr() set when
    // the append lock or the new record's lock could not be had at once (nothing is written).
    bool append(bool releaseLocks = true);
    bool netErr() const;
    void deleteRecord();
    void recall();
    bool deleted();
    // Writes the pending change of the current record and its index keys (new keys in, record
    // bytes, old keys out). An index that turns out not to match the table raises
    // GenCode::Corruption, and the Workspace then refuses writes to that table.
    void commit();
    // Commits, then brings the table file and its index file to stable storage (fdatasync).
    // Files this work area has not written since its last flush are not synced. A failed sync
    // raises (Write, "DBCOMMIT").
    void flush();

    // ---- locks ----
    bool rlock(uint32_t recno);  // keeps the other locks
    bool flock();
    void unlock(uint32_t recno);
    void unlockAll();
    bool isLocked(uint32_t recno) const;
    bool isFileLocked() const;
    std::vector<uint32_t> lockList() const;

    // Whether this process may write the table, and if not why (read-only open, a version or
    // tag we cannot maintain, keys out of byte order). Runs the one-time tag order check.
    bool canWrite(std::string* why = nullptr);

    // Adds a tag to the structural index (creating the index file when there is none) and
    // builds it from every record. Needs an exclusive open.
    void addTag(const TagDef& tag);

    // The internal table, for engine tools (the checker) and tests.
    Table& table() { return *table_; }

  private:
    friend class Workspace;
    explicit WorkArea(std::unique_ptr<Table> table);
    std::unique_ptr<Table> table_;
};

}  // namespace zv::engine
