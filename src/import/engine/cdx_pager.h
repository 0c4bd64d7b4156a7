#pragma once
// Page access for one CDX file: reads and writes pages through platform::File, caches decoded
// nodes, and hands out new pages from the end of the file. Internal to the CDX code.
//
// Cache contract: the index calls lockTaken() each time it takes the index lock. Whether every
// program sharing the file advances the change counter is not known, so a cached node is never
// trusted across locks on the counter alone: the first use of a page under a new lock reads the
// page and keeps the decoded node only when the file shows the same bytes (a read, but no
// decode); otherwise the page is decoded again, positions taken on it are void (epoch), and the
// counter is no longer believed for this file (unannounced()). Within one lock a page is read
// once. drop() forgets everything; the index calls it when the counter or the size moved, and it
// follows any failed write (the page may be half written). Nodes are handed out as shared
// pointers to immutable copies, so a node stays readable while the tree rewrites its page. The
// page bytes are kept beside each node, so a before-image of a page checked or written under
// this lock costs no read.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/engine/cdx_node.h"
#include "platform/file.h"

namespace zv::engine::cdx {

// Where a change's before-images go: the pager asks before each write whether the block it
// touches (kPageSize bytes at a multiple of kPageSize) needs its old bytes kept, and hands over
// the old and the new bytes of what the write changes, as runs at their file offsets (putting
// the old back newest first undoes the writes; the new tell recovery that no one else wrote
// there since); and, before the file grows, the size it grows to. The journal may hold them
// until flush(), which the pager calls before it writes to the file. Errors raise; the write is
// then not made.
class PageJournal {
  public:
    virtual ~PageJournal() = default;
    virtual bool wantsImage(uint64_t blockOffset) = 0;
    virtual void addImage(uint64_t offset, const uint8_t* old, const uint8_t* now, size_t n) = 0;
    virtual void noteGrowth(uint64_t size) = 0;
    virtual void flush() = 0;
};

class Pager {
  public:
    Pager(platform::File& file, std::string fileName)
        : file_(file), fileName_(std::move(fileName)) {}

    const std::string& fileName() const { return fileName_; }
    // Before-images of every block written go to `journal` while it is set (null: none).
    void setJournal(PageJournal* journal) { journal_ = journal; }
    // Operation name that errors carry ("CDXSEEK", ...); set by the index per public call.
    void setOperation(const char* op) { op_ = op; }

    // Raise GenCode::Corruption / Read / Write for this file and operation.
    [[noreturn]] void corrupt(const std::string& what) const;

    void readBytes(uint64_t offset, void* dst, size_t n);
    // `imaged` false: the journal gets no before-image of the blocks written (the caller knows
    // recovery does not need one).
    void writeBytes(uint64_t offset, const void* src, size_t n, bool imaged = true);
    std::array<uint8_t, kHeaderSize> readHeader(uint32_t offset);

    // The node at `offset`, decoded with `fmt`; corrupt pages raise.
    std::shared_ptr<const Node> node(uint32_t offset, const KeyFormat& fmt);
    // Encodes and writes `node` (which must fit) at node.offset and caches it. `wholeChange`:
    // this one page write is the whole change to its tree, so a crash leaves the tree as it was
    // before or after it, and the keys the journal names mend it without a before-image.
    void writeNode(const Node& node, const KeyFormat& fmt, bool wholeChange = false);
    void writeNode(Node&& node, const KeyFormat& fmt, bool wholeChange = false);
    // Offset of `bytes` (a multiple of 512) new bytes at the end of the file, zero-filled.
    uint32_t allocate(uint32_t bytes);

    // Rewrites only a node's sibling link (4 bytes), so a neighbour is never re-encoded: a page
    // another engine packed tighter than our encoder would must not be rewritten whole.
    void writeLeftLink(uint32_t offset, uint32_t left);
    void writeRightLink(uint32_t offset, uint32_t right);

    // Between hold() and release() writes are kept back (the cache shows them at once): release
    // flushes the journal, so that every before-image of the batch goes out in one write, then
    // writes the pages in the order they were made. Reads and the file size show the held
    // writes without writing them, so no index write of a batch precedes its journal lines.
    void hold() { holding_ = true; }
    void release();

    // Forget every cached page and the cached file size (and writes held back: call release()
    // first where they must reach the file).
    void drop();
    // Bounds the cache between operations (never while a caller holds node pointers it
    // expects to be cached).
    void trim();
    // Changes whenever a page changes or the cache is dropped: positions taken under an older
    // epoch must be found again.
    uint64_t epoch() const { return epoch_; }
    // Changes only on drop(): what was read from headers must be read again.
    uint64_t dropCount() const { return dropCount_; }
    uint64_t fileSize();
    // Reads the file size again: false when it differs from the one cached (nothing cached:
    // true).
    bool sizeUnchanged();
    // True when the page at `offset` is cached and the file still shows it under this lock;
    // otherwise positions taken on it must be found again (the epoch moves).
    bool stillCached(uint32_t offset, uint16_t keyLength);
    // A new index lock: every cached page is checked against the file at its next use.
    void lockTaken() { ++lock_; }
    // True once a page was found changed under an unmoved change counter: another program
    // writes this file without advancing it, so the counter proves nothing here.
    bool unannounced() const { return unannounced_; }

  private:
    void writeHeld();
    // Reads the file with the writes held back laid over it; returns how many bytes exist.
    size_t readThrough(uint64_t offset, uint8_t* dst, size_t n);
    // Hands the journal the bytes of old[0, n) (at file offset `at`) that now[0, n) changes.
    void imageChanges(uint64_t at, const uint8_t* old, const uint8_t* now, size_t n);
    void writeNow(uint64_t offset, const void* src, size_t n);
    void releaseCache();
    void writeLink(uint32_t offset, uint32_t fieldOffset, uint32_t value);
    struct Cached {
        uint16_t keyLength;
        std::shared_ptr<const Node> node;
        std::array<uint8_t, kPageSize> bytes;  // the page as on disk
        uint64_t lock = 0;                       // the lock under which the file showed it
    };
    // The cached entry for `offset` if the file still shows its bytes under this lock (read
    // and compared once per lock); null when it is not cached or was changed.
    const Cached* checked(uint32_t offset, uint16_t keyLength);
    platform::File& file_;
    std::string fileName_;
    const char* op_ = "CDX";
    PageJournal* journal_ = nullptr;
    std::unordered_map<uint32_t, Cached> cache_;
    uint64_t size_ = 0;
    bool sizeKnown_ = false;
    uint64_t epoch_ = 1;
    uint64_t dropCount_ = 0;
    uint64_t lock_ = 1;
    bool unannounced_ = false;
    bool holding_ = false;
    struct HeldWrite {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<HeldWrite> held_;
};

}  // namespace zv::engine::cdx
