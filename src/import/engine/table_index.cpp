/*
 * Keeps an open table's CDX index and its tags in step with the table's records. open and create
 * wrap a platform file in a CdxIndex. compileTags compiles each tag's key and FOR expressions
 * against the table's fields and records why a tag cannot be written. keysOf, keyOf and seekKey
 * turn records or values into key bytes through encodeKey. update applies one record's key changes
 * under the writer lock, with journal and undo, and addTag builds a new tag from every record.
 * writeRefusal joins the per-tag problems with a byte-order walk cached across the process per
 * canonical file path.
 */
#include "import/engine/table_index.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "import/engine/coding.h"
#include "import/engine/dbf_record_codec.h"
#include "import/engine/engine_error.h"
#include "import/engine/expression.h"
#include "import/engine/journal.h"
#include "runtime/codepage.h"
#include "runtime/convert.h"

namespace zv::engine {

namespace fs = std::filesystem;

namespace {

// Result of the byte-order walk per index file for this program run: "" = in order.
std::mutex g_orderMutex;
// Keyed by canonical path, so every TableIndex of the same file shares one result; an empty string
// means the keys are in order.
std::map<std::string, std::string> g_orderChecked;

// When the path cannot be made canonical (for example a missing file), the path as given is the
// key, so another spelling of the same file would get its own entry.
std::string canonicalOr(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

// Only C, N, D and L are key types; any other result type gives '?', which callers reject.
char keyTypeOf(const Expression& e) {
    char t = e.resultType();
    return t == 'C' || t == 'N' || t == 'D' || t == 'L' ? t : '?';
}

// Numbers and dates share the numeric key length; character keys take the expression's result
// length.
uint16_t keyLengthFor(char type, int resultLength) {
    switch (type) {
        case 'N':
        case 'D':
            return coding::kNumericKeyLength;
        case 'L':
            return coding::kLogicKeyLength;
        default:
            return static_cast<uint16_t>(resultLength);
    }
}

}  // namespace

// Replaces the extension to get the exact name first. Otherwise it scans the folder for a
// case-insensitive match. An unreadable folder leaves the error_code iterator empty, so the result
// is "".
std::string TableIndex::locate(const std::string& dbfPath) {
    fs::path dbf(dbfPath);
    fs::path exact = dbf;
    exact.replace_extension(".CDX");
    std::error_code ec;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    std::string wanted = rt::upper(exact.filename().string());
    fs::path folder = dbf.has_parent_path() ? dbf.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (rt::upper(entry.path().filename().string()) == wanted && entry.is_regular_file(ec))
            return entry.path().string();
    }
    return {};
}

// fields_ refers to header.fields, so the header passed in must outlive this object. The alias is
// the upper-cased stem of the index path.
TableIndex::TableIndex(std::string path, std::unique_ptr<platform::File> file,
                       const DbfHeader& header, bool oem, const LockScheme& scheme, bool shared)
    : path_(std::move(path)),
      file_(std::move(file)),
      fields_(header.fields),
      oem_(oem),
      scheme_(scheme),
      shared_(shared),
      alias_(rt::upper(fs::path(path_).stem().string())) {}

TableIndex::~TableIndex() = default;

void TableIndex::sync(const char* operation) {
    if (file_->hasUnsyncedWrites() && !file_->sync())
        raiseDb(rt::GenCode::Write, operation, "cannot bring the index to disk", path_,
                file_->lastError());
}

// Shared use opens with DenyNone, otherwise exclusive. The tag directory is read under the reader
// lock, and the tags are compiled after the lock is released.
std::unique_ptr<TableIndex> TableIndex::open(const std::string& cdxPath, const DbfHeader& header,
                                             bool oem, const LockScheme& scheme, bool readOnly,
                                             bool shared) {
    auto file = platform::File::open(
        cdxPath, readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite,
        shared ? platform::Share::DenyNone : platform::Share::Exclusive);
    if (!file)
        raiseDb(rt::GenCode::Open, "DBUSEAREA", "cannot open the index file", cdxPath,
                platform::lastOpenError());
    std::unique_ptr<TableIndex> index(
        new TableIndex(cdxPath, std::move(file), header, oem, scheme, shared));
    {
        // The index header and tag directory are read under the reader lock.
        IndexLock guard = index->lock(IndexLock::Mode::Read, "DBUSEAREA");
        index->cdx_ = CdxIndex::open(*index->file_, cdxPath);
    }
    index->compileTags();
    return index;
}

std::unique_ptr<TableIndex> TableIndex::create(const std::string& cdxPath, const DbfHeader& header,
                                               bool oem, const LockScheme& scheme) {
    auto file = platform::File::create(cdxPath, platform::Share::Exclusive);
    if (!file)
        raiseDb(rt::GenCode::Create, "ORDCREATE", "cannot create the index file", cdxPath,
                platform::lastOpenError());
    std::unique_ptr<TableIndex> index(
        new TableIndex(cdxPath, std::move(file), header, oem, scheme, false));
    // No tags exist yet, so tags_ stays empty and tagCount() is 0.
    index->cdx_ = CdxIndex::create(*index->file_, cdxPath);
    return index;
}

// tags_ is rebuilt in the same order as cdx_->tags(), so a tag number indexes both. The first
// problem found for a tag wins. The checks run in order: key compile, FOR compile and logical
// type, key type, fixed character length, setKeyType, then the index layer's refusal.
void TableIndex::compileTags() {
    tags_.clear();
    for (int t = 0; t < static_cast<int>(cdx_->tags().size()); ++t) {
        const TagInfo& info = cdx_->tags()[static_cast<size_t>(t)];
        CompiledTag c;
        std::string error;
        c.key = Expression::compile(info.keyExpr, fields_, &error, alias_);
        if (!c.key) {
            c.problem = "key expression \"" + info.keyExpr + "\" cannot be evaluated: " + error;
        } else if (!info.forExpr.empty()) {
            c.forCond = Expression::compile(info.forExpr, fields_, &error, alias_);
            if (!c.forCond)
                c.problem = "FOR condition \"" + info.forExpr + "\" cannot be evaluated: " + error;
            else if (c.forCond->resultType() != 'L')
                c.problem = "FOR condition \"" + info.forExpr + "\" is not logical";
        }
        if (c.problem.empty()) {
            char type = keyTypeOf(*c.key);
            int length = c.key->resultLength();
            if (type == '?') {
                c.problem = "key expression \"" + info.keyExpr + "\" has no key type";
            } else if (type == 'C' && c.key->lengthFixed() && length != info.keyLength) {
                c.problem = "key expression \"" + info.keyExpr + "\" gives " +
                            std::to_string(length) + " characters, the tag holds " +
                            std::to_string(info.keyLength);
            } else {
                try {
                    cdx_->setKeyType(t, type);
                } catch (const rt::RuntimeError& e) {
                    c.problem = "key expression \"" + info.keyExpr + "\": " + e.what();
                }
            }
        }
        if (c.problem.empty()) {
            if (auto refusal = cdx_->writeRefusal(t)) c.problem = *refusal;
        }
        // Dropping both expressions makes keyOf return nullopt for this tag.
        if (!c.problem.empty()) c.key.reset(), c.forCond.reset();
        tags_.push_back(std::move(c));
    }
}

// Tag problems are checked first, and the first failing tag is named. The byte-order walk then
// runs at most once per object, and once per process per file; its result is copied into
// orderProblem_, so later calls skip the map.
std::optional<std::string> TableIndex::writeRefusal(const std::string& tableName, bool checkOrder) {
    for (int t = 0; t < tagCount(); ++t) {
        if (!tags_[static_cast<size_t>(t)].problem.empty())
            return "table " + tableName + ", tag " + tag(t).name + ": " +
                   tags_[static_cast<size_t>(t)].problem;
    }
    if (checkOrder && !orderChecked_) {
        std::string key = canonicalOr(path_);
        // The mutex is held across the walk, so concurrent first checks wait for each other.
        std::lock_guard<std::mutex> g(g_orderMutex);
        auto it = g_orderChecked.find(key);
        if (it == g_orderChecked.end()) {
            std::string problem;
            IndexLock guard = lock(IndexLock::Mode::Read, "DBCOMMIT");
            for (int t = 0; t < tagCount() && problem.empty(); ++t) {
                if (tag(t).keyType == 'C' && !cdx_->keysInByteOrder(t))
                    problem = "tag " + tag(t).name + " (\"" + tag(t).keyExpr +
                              "\"): keys are not in byte order (another collation)";
            }
            it = g_orderChecked.emplace(key, problem).first;
        }
        orderChecked_ = true;
        orderProblem_ = it->second;
    }
    if (!orderProblem_.empty()) return "table " + tableName + ", " + orderProblem_;
    return std::nullopt;
}

// Character values are converted to OEM only for an OEM table before being fitted to keyLength;
// any type other than C, N or D is encoded as logic.
std::string TableIndex::encodeKey(const rt::Value& v, char keyType, uint16_t keyLength) const {
    switch (keyType) {
        case 'C':
            return coding::charKey(oem_ ? rt::ansiToOem(v.asText()) : v.asText(), keyLength);
        case 'N':
            return coding::numericKey(v.asDouble());
        case 'D':
            return coding::dateKey(v.asDate());
        default:
            return coding::logicKey(v.asLogic());
    }
}

// A tag whose FOR is false keeps in=false and an empty key. c.key is dereferenced without a test,
// so every tag must be evaluable.
std::vector<TagKey> TableIndex::keysOf(const RecordView& record) const {
    std::vector<TagKey> keys(tags_.size());
    for (size_t t = 0; t < tags_.size(); ++t) {
        const CompiledTag& c = tags_[t];
        if (c.forCond && !c.forCond->evaluate(record).asLogic()) continue;
        const TagInfo& info = cdx_->tags()[t];
        keys[t].in = true;
        keys[t].key = encodeKey(c.key->evaluate(record), info.keyType, info.keyLength);
    }
    return keys;
}

// With honourFor false the key is computed even for records outside the tag's FOR condition.
std::optional<std::string> TableIndex::keyOf(int t, const RecordView& record,
                                             bool honourFor) const {
    const CompiledTag& c = tags_[static_cast<size_t>(t)];
    if (!c.key) return std::nullopt;
    if (honourFor && c.forCond && !c.forCond->evaluate(record).asLogic()) return std::nullopt;
    const TagInfo& info = tag(t);
    return encodeKey(c.key->evaluate(record), info.keyType, info.keyLength);
}

// Text is cut but not padded. With keyLength 10, "ABCDEFGHIJKL" becomes "ABCDEFGHIJ", while "AB"
// stays two bytes and so matches as a prefix.
std::optional<std::string> TableIndex::seekKey(int t, const rt::Value& v) const {
    const TagInfo& info = tag(t);
    switch (info.keyType) {
        case 'C': {
            if (v.type() != rt::Type::Text) return std::nullopt;
            std::string k = oem_ ? rt::ansiToOem(v.asText()) : v.asText();
            if (k.size() > info.keyLength) k.resize(info.keyLength);
            return k;
        }
        case 'N':
            if (!v.isNumeric()) return std::nullopt;
            return coding::numericKey(v.asDouble());
        case 'D':
            if (v.type() != rt::Type::Date) return std::nullopt;
            return coding::dateKey(v.asDate());
        case 'L':
            if (v.type() != rt::Type::Logic) return std::nullopt;
            return coding::logicKey(v.asLogic());
        default:
            return std::nullopt;
    }
}

void TableIndex::update(uint32_t recno, const std::vector<TagKey>* oldKeys,
                        const std::vector<TagKey>& newKeys, const char* operation,
                        const RecordWrite& record, Journal* journal) {
    bool changes = false;
    // Stops at the first differing tag. With oldKeys null any tag counts as a change; with no tags
    // at all only the record is written.
    for (size_t t = 0; t < newKeys.size() && !changes; ++t)
        changes = !oldKeys || !((*oldKeys)[t] == newKeys[t]);
    if (!changes) {
        record.write();
        return;
    }
    // none is "outside the tag", so for a new record before(t).in is false and nothing is removed.
    static const TagKey none;
    auto before = [&](size_t t) -> const TagKey& { return oldKeys ? (*oldKeys)[t] : none; };
    std::vector<bool> inserted(newKeys.size()), removed(newKeys.size());
    bool recordWritten = false;
    // The writer lock covers the index writes, the record write and any undo.
    IndexLock guard = lock(IndexLock::Mode::Write, operation);
    // Detaches the journal from the index on every exit, including a throw.
    struct JournalScope {
        CdxIndex& cdx;
        ~JournalScope() { cdx.setPageJournal(nullptr); }
    } scope{*cdx_};
    if (journal) {
        journal->beginChange(recno, cdx_->knownCounter(), cdx_->fileSize(), oldKeys, newKeys,
                             operation);
        cdx_->setPageJournal(journal);
    }
    try {
        // New keys in, record written, old keys out: at every moment each record is findable
        // by a key it has, and a crash leaves at most one extra entry per tag. The page writes
        // of each half are held back and made after one journal write that carries the change
        // and their before-images.
        cdx_->holdWrites();
        for (size_t t = 0; t < newKeys.size(); ++t) {
            // Tags whose key is unchanged, or that the new record is outside of, are left alone;
            // inserted[] records only what was put in, for the undo.
            if (before(t) == newKeys[t] || !newKeys[t].in) continue;
            inserted[t] = cdx_->insert(static_cast<int>(t), newKeys[t].key, recno);
        }
        cdx_->releaseWrites();  // the journal names the change before the record is written
        record.write();
        recordWritten = true;
        cdx_->holdWrites();
        for (size_t t = 0; t < newKeys.size(); ++t) {
            if (before(t) == newKeys[t] || !before(t).in) continue;
            removed[t] = cdx_->remove(static_cast<int>(t), before(t).key, recno);
            // An old key that is not in its tag is corruption; the throw goes to the catch below,
            // which undoes the inserts and the record write.
            if (!removed[t])
                raiseDb(rt::GenCode::Corruption, operation,
                        "table " + alias_ + ", tag " + tag(static_cast<int>(t)).name +
                            ": index does not match the table (record " + std::to_string(recno) +
                            " has no entry for its key)",
                        path_);
        }
        cdx_->releaseWrites();
    } catch (...) {
        // Take back what this change did, so that every tag still describes the record as it
        // was and the record has its old bytes; what was held back is written first, so the
        // take-back starts from the pages as the tags' changes left them. Should that fail
        // too, the first error is the one reported and the journal keeps the record for
        // recovery.
        bool undone = true;
        try {
            cdx_->releaseWrites();
            // The undo runs in reverse of the forward order: old keys back in, then the old record
            // bytes, then the new keys out, keeping the record findable throughout.
            for (size_t t = newKeys.size(); t-- > 0;)
                if (removed[t]) cdx_->insert(static_cast<int>(t), before(t).key, recno);
            if (recordWritten) record.takeBack();
            for (size_t t = newKeys.size(); t-- > 0;)
                if (inserted[t]) cdx_->remove(static_cast<int>(t), newKeys[t].key, recno);
        } catch (...) {
            undone = false;
        }
        // Pages may have changed, whether or not the take-back went through: other engines
        // keep their cached pages until the counter moves, and ours may be off the file.
        try {
            cdx_->bumpChangeCounter();
        } catch (...) {
            undone = false;
        }
        cdx_->dropCache();
        // The journal entry is closed only when the undo succeeded for an existing record;
        // otherwise it stays open. Errors from endChange are swallowed, so the original error is
        // rethrown.
        if (journal && undone && oldKeys) {
            try {
                journal->endChange(recno, operation);
            } catch (...) {
            }
        }
        throw;
    }
    // The counter moves only after all pages are written, so other engines drop their cached pages
    // only then.
    cdx_->bumpChangeCounter();
    if (journal) journal->endChange(recno, operation);
}

// Compiles and validates the definition, reads every record without the index lock, and only then
// writes the new tag under the writer lock.
void TableIndex::addTag(const TagDef& def, uint32_t recordCount,
                        const std::function<void(uint32_t, std::vector<uint8_t>&)>& readRecord) {
    std::string error;
    auto key = Expression::compile(def.key, fields_, &error, alias_);
    if (!key)
        raiseDb(rt::GenCode::Syntax, "ORDCREATE", "key expression \"" + def.key + "\": " + error,
                path_);
    std::unique_ptr<Expression> forCond;
    if (!def.forExpr.empty()) {
        forCond = Expression::compile(def.forExpr, fields_, &error, alias_);
        if (!forCond || forCond->resultType() != 'L')
            raiseDb(rt::GenCode::Syntax, "ORDCREATE",
                    "FOR condition \"" + def.forExpr + "\": " + error, path_);
    }
    char type = keyTypeOf(*key);
    int length = key->resultLength();
    // Character keys must be 1 to 240 bytes long; a 250-character result is refused.
    if (type == '?' || (type == 'C' && (length <= 0 || length > 240)))
        raiseDb(rt::GenCode::DataType, "ORDCREATE",
                "key expression \"" + def.key + "\" has no fixed key length", path_);
    NewTag tag;
    tag.name = rt::upper(def.name);
    tag.keyExpr = def.key;
    tag.forExpr = def.forExpr;
    tag.keyType = type;
    tag.keyLength = keyLengthFor(type, length);
    tag.unique = def.unique;
    tag.descending = def.descending;
    std::vector<std::pair<std::string, uint32_t>> keys;
    std::vector<uint8_t> record;
    // Keys are collected in record-number order as (key, recno) pairs; records whose FOR is false
    // are skipped.
    for (uint32_t r = 1; r <= recordCount; ++r) {
        readRecord(r, record);
        RecordView view(fields_, record.data(), r, oem_);
        if (forCond && !forCond->evaluate(view).asLogic()) continue;
        keys.emplace_back(encodeKey(key->evaluate(view), tag.keyType, tag.keyLength), r);
    }
    {
        IndexLock guard = lock(IndexLock::Mode::Write, "ORDCREATE");
        cdx_->addTag(tag, std::move(keys));
        cdx_->bumpChangeCounter();
    }
    // Recompiling aligns tags_ with the new tag list and gives the new tag its problem text, if
    // any.
    compileTags();
}

}  // namespace zv::engine
