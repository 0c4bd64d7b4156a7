#pragma once
// The structural index of one open table: the CDX file, its tags with their compiled key and
// FOR expressions, and the rules for keeping them in step with the records.
//
// Internal to the engine (Table uses it). Key bytes are made here: character results are
// converted to the table's code page and cut or padded to the key length; numbers, dates and
// logic use the CDX encodings of coding.h.
//
// Writability. A tag we cannot keep exactly as the owning program would (an expression or FOR
// condition we cannot compile, a key type or length that disagrees with the evaluated result,
// option bits or a stored collation the index layer refuses, character keys not in byte order)
// makes the whole table unwritable for us. The byte-order walk runs once per program run and
// index file, before the first write.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/engine/cdx_index.h"
#include "import/engine/dbf_header.h"
#include "import/engine/index_lock.h"
#include "import/engine/lock_scheme.h"
#include "import/engine/record_view.h"
#include "import/engine/table_types.h"
#include "platform/file.h"

namespace zv::engine {

class Expression;
class Journal;

// Where one record stands in one tag: in it with this key, or outside it (FOR false).
struct TagKey {
    bool in = false;
    std::string key;
    friend bool operator==(const TagKey&, const TagKey&) = default;
};

class TableIndex {
  public:
    // The structural index file of a table: <base>.CDX beside it, exact name first, then a
    // case-insensitive match in the folder. Empty when there is none.
    static std::string locate(const std::string& dbfPath);

    // Opens an index file. Raises (operation "DBUSEAREA") when it cannot be opened or read.
    static std::unique_ptr<TableIndex> open(const std::string& cdxPath, const DbfHeader& header,
                                            bool oem, const LockScheme& scheme, bool readOnly,
                                            bool shared);
    // Creates an empty index file at `cdxPath` (exclusive use only).
    static std::unique_ptr<TableIndex> create(const std::string& cdxPath, const DbfHeader& header,
                                              bool oem, const LockScheme& scheme);
    ~TableIndex();

    const std::string& path() const { return path_; }
    int tagCount() const { return static_cast<int>(tags_.size()); }
    const TagInfo& tag(int t) const { return cdx_->tags()[static_cast<size_t>(t)]; }
    int findTag(std::string_view name) const { return cdx_->findTag(name); }
    CdxIndex& cdx() { return *cdx_; }
    platform::File& file() { return *file_; }
    // Why we cannot evaluate or write tag `t` ("" when we can).
    const std::string& tagProblem(int t) const { return tags_[static_cast<size_t>(t)].problem; }

    // Why the table must not be written because of its index, or nullopt. `tableName` goes
    // into the text. Runs the one-time byte-order check when `checkOrder`.
    std::optional<std::string> writeRefusal(const std::string& tableName, bool checkOrder);

    // The key of a record in every tag (in tag order); needs every tag to be evaluable.
    std::vector<TagKey> keysOf(const RecordView& record) const;
    // The key of a record in one tag, for positioning; nullopt when the tag cannot be
    // evaluated, or when `honourFor` and the record fails the tag's FOR condition.
    std::optional<std::string> keyOf(int t, const RecordView& record, bool honourFor = true) const;
    // The search key for a value on a tag: a shorter text stays a prefix; nullopt when the
    // value's kind does not match the tag's key type.
    std::optional<std::string> seekKey(int t, const rt::Value& value) const;

    // How update() writes the record's bytes, and puts the old ones back.
    struct RecordWrite {
        std::function<void()> write;
        std::function<void()> takeBack;
    };
    // Applies the change of one record under the writer lock, in the order a crash cannot make
    // unfindable: the new keys that differ go into their tags, then record.write(), then the
    // old keys that differ come out, then the change counter advances. oldKeys null: a record
    // with no keys yet (a new one), every key goes in. When no key changes, only writes.
    // `journal` (may be null) is told before the first index write, sees every index block's
    // before-image, and is told when the keys match the record.
    // All or nothing: when a step fails, the steps already made are undone (the record's old
    // bytes through record.takeBack()) and the error is raised. An old key missing from its tag
    // raises GenCode::Corruption ("index does not match the table"), also after a take-back.
    void update(uint32_t recno, const std::vector<TagKey>* oldKeys,
                const std::vector<TagKey>& newKeys, const char* operation,
                const RecordWrite& record, Journal* journal);

    // Adds a tag and builds it from records 1..recordCount, which `readRecord` loads into the
    // buffer it is given (exclusive use). Raises (operation "ORDCREATE") on a bad definition.
    void addTag(const TagDef& def, uint32_t recordCount,
                const std::function<void(uint32_t, std::vector<uint8_t>&)>& readRecord);

    // fdatasync of the index file when it has unsynced writes; raises (Write) on failure.
    void sync(const char* operation);

    // A read or write bracket on the index for one operation.
    IndexLock lock(IndexLock::Mode mode, const char* operation) {
        return IndexLock(*file_, cdx_.get(), scheme_, mode, shared_, operation);
    }

    // Key bytes of an evaluated value for a tag of `keyType` and `keyLength`.
    std::string encodeKey(const rt::Value& v, char keyType, uint16_t keyLength) const;

  private:
    struct CompiledTag {
        std::unique_ptr<Expression> key;
        std::unique_ptr<Expression> forCond;
        std::string problem;  // why we cannot write it; empty when we can
    };
    TableIndex(std::string path, std::unique_ptr<platform::File> file, const DbfHeader& header,
               bool oem, const LockScheme& scheme, bool shared);
    void compileTags();

    std::string path_;
    std::unique_ptr<platform::File> file_;
    std::unique_ptr<CdxIndex> cdx_;
    const std::vector<FieldInfo>& fields_;
    bool oem_;
    LockScheme scheme_;
    bool shared_;
    std::string alias_;  // the table's base name, for "ALIAS->FIELD" in expressions
    std::vector<CompiledTag> tags_;
    bool orderChecked_ = false;
    std::string orderProblem_;
};

}  // namespace zv::engine
