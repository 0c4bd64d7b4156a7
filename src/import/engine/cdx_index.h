#pragma once
// A compound CDX index file: the tags of one table, each a B+tree of (key, record number).
//
// Keys in and out are encoded key bytes (coding.h) of exactly the tag's key length; the caller
// evaluates and encodes them. Every position and walk is in *tag order*: ascending trees are
// walked forwards, descending tags backwards (the file stores every tag ascending by key, then
// by record number, so equal keys of a descending tag come highest record number first).
//
// Sharing contract. The file is shared with other programs that read and write it. The caller
// brackets every use with the index lock (platform::File byte-range locks, taken by the table
// layer) and calls lockTaken() each time it takes that lock: every writer advances the change
// counter in the file header, so cached pages stay trusted while the counter is the one this
// index last read or wrote, and are dropped when it moved. After a change the caller calls
// bumpChangeCounter() once before releasing the write lock. New pages are always taken from the end of the file; the free-page list is never
// read or extended, and emptied pages are abandoned (a rebuild by the owning program reclaims
// them).
//
// Errors. Corrupt bytes raise rt::RuntimeError (GenCode::Corruption, subsystem "DBFCDX", the
// operation and the file name); failed reads and writes raise GenCode::Read / GenCode::Write
// with the OS code; a write to a tag that writeRefusal() names raises GenCode::Unsupported.
// A CdxIndex is used by one thread; it keeps a reference to the File, which must outlive it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace zv::engine {

namespace cdx {
class Pager;
class PageJournal;
class Tree;
class TreeCheck;
}  // namespace cdx

struct TagInfo {
    std::string name;     // upper case, at most 10 characters
    std::string keyExpr;  // as stored (case preserved)
    std::string forExpr;  // "" when the tag has no FOR condition
    uint16_t keyLength = 0;
    bool unique = false;
    bool descending = false;
    // 'C', 'N', 'D' or 'L'. The file does not store it: it is what create/addTag or setKeyType
    // said, or else inferred from the stored keys (8-byte binary keys infer as 'N').
    char keyType = 'C';
    bool keyTypeConfirmed = false;  // false while keyType is only inferred
    std::string collation;          // stored VFP collation name, "" when none (machine order)
    uint8_t options = 0;            // option byte as stored
    uint32_t headerOffset = 0;      // file offset of the tag's 1024-byte header
};

// Definition of a tag to add to an index.
struct NewTag {
    std::string name;
    std::string keyExpr;
    std::string forExpr;
    uint16_t keyLength = 0;
    char keyType = 'C';
    bool unique = false;
    bool descending = false;
};

// A position in one tag. Valid cursors carry the entry they stand on; a cursor survives
// changes to the index and dropCache(): it is then found again by its (key, recno).
struct CdxCursor {
    bool valid = false;
    std::string key;
    uint32_t recno = 0;

    // Internal position; meaningful only while `epoch` matches the index.
    int tag = -1;
    uint32_t page = 0;
    uint32_t slot = 0;
    uint64_t epoch = 0;
};

// Result of the structural check of one tag.
struct CdxCheckResult {
    uint64_t keyCount = 0;  // entries in the leaves
    int depth = 0;          // levels, 1 = the root is a leaf
    uint32_t pages = 0;     // pages reached from the root
    std::vector<std::string> problems;
    bool ok() const { return problems.empty(); }
};

class CdxIndex {
  public:
    // Opens an existing index: reads the file header, the tag directory and every tag header.
    // Tags are listed in bag order (ascending header offset, i.e. creation order).
    static std::unique_ptr<CdxIndex> open(platform::File& file, std::string fileNameForErrors);
    // Writes an empty index (file header and an empty tag directory) over `file`, which is
    // truncated first, and opens it.
    static std::unique_ptr<CdxIndex> create(platform::File& file, std::string fileNameForErrors);
    ~CdxIndex();
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    const std::vector<TagInfo>& tags() const { return tags_; }
    // Tag number by name, case-insensitive; -1 when absent.
    int findTag(std::string_view name) const;
    // Why this program must not write the tag (unknown option bits, a stored non-machine
    // collation, an unconfirmed key type), or empty when writes are allowed.
    std::optional<std::string> writeRefusal(int tag) const;
    // The key type the table layer evaluated for the tag ('C','N','D','L'); confirms it. A type
    // whose key length does not fit (N/D need 8, L needs 1) raises GenCode::DataType.
    void setKeyType(int tag, char keyType);

    // Adds a tag built from `keys` (any order; each key exactly keyLength bytes). For a unique
    // tag only the lowest record number of each key is kept. Returns the new tag number.
    int addTag(const NewTag& tag, std::vector<std::pair<std::string, uint32_t>> keys);

    // Exact seek: the record of the first entry in tag order whose key starts with `key`
    // (key.size() <= keyLength; a full-length key is an exact match). Soft seek is not done.
    std::optional<uint32_t> seek(int tag, std::string_view key);
    // As seek, as a cursor (invalid when not found).
    CdxCursor find(int tag, std::string_view key);
    CdxCursor first(int tag);
    CdxCursor last(int tag);
    // The entry (key, recno) if present, else the entry that would follow it in tag order.
    CdxCursor lowerBound(int tag, std::string_view key, uint32_t recno);
    // Step in tag order; false (and the cursor invalid) past the end.
    bool next(CdxCursor& cursor);
    bool prev(CdxCursor& cursor);

    // Adds (key, recno). False when the pair is already present, or for a unique tag when the
    // key is present under any record (the first record keeps it).
    bool insert(int tag, std::string_view key, uint32_t recno);
    // Removes (key, recno); false when the pair is not in the tag.
    bool remove(int tag, std::string_view key, uint32_t recno);

    // Before-images of every block written go to `journal` while set (null: none).
    void setPageJournal(cdx::PageJournal* journal);
    // Page writes between these two are kept back and then made in their order, after one
    // flush of the journal (cdx_pager.h): a change's before-images go out in one write.
    void holdWrites();
    void releaseWrites();
    // Size of the index file in bytes.
    uint64_t fileSize();

    // Forgets every cached page and the tag roots.
    void dropCache();
    // Call on taking the index lock: reads the change counter and drops the cached pages when it
    // is not the one this index last read or wrote. For a writer the file size is read as well,
    // and a size that moved without the counter (a writer that died inside a change) drops them
    // too, so that nothing is built on pages older than the file.
    void lockTaken(bool forWrite);
    // Advances the change counter in the file header so other engines drop their caches. The
    // caller holds the write lock, under which lockTaken() read the counter.
    void bumpChangeCounter();
    // Reads the counter from the file.
    uint32_t changeCounter();
    // The counter as lockTaken(), changeCounter() or bumpChangeCounter() last saw it.
    uint32_t knownCounter() const { return counter_; }

    uint64_t keyCount(int tag);
    // Structural check: order, sibling links on every level, parent keys, leaf depth, count.
    // Corrupt pages are reported as problems, not raised.
    CdxCheckResult check(int tag);
    // The same check in parts, for a caller that releases the index lock between them: each
    // advanceCheck visits up to `pages` pages and is true once the check is complete (its
    // result() is check()'s). The tag must not change between parts.
    std::unique_ptr<cdx::TreeCheck> beginCheck(int tag);
    bool advanceCheck(int tag, cdx::TreeCheck& check, uint32_t pages);
    // The same check of the tag directory (keys are tag names, "records" header offsets).
    CdxCheckResult checkDirectory();
    // Whether the stored keys are non-decreasing in byte order (ties by ascending record
    // number): a tag written under another collation fails, and must not be written by us.
    bool keysInByteOrder(int tag);

  private:
    class OpScope;
    CdxIndex(platform::File& file, std::string fileName);
    void load();
    cdx::Tree& tree(int tag, const char* op);
    void refuseWrite(int tag, const char* op) const;
    CdxCursor toCursor(int tag, uint32_t page, uint32_t slot);

    std::unique_ptr<cdx::Pager> pager_;
    std::unique_ptr<cdx::Tree> directory_;
    std::vector<TagInfo> tags_;
    std::vector<std::unique_ptr<cdx::Tree>> trees_;
    uint32_t counter_ = 0;
};

}  // namespace zv::engine
