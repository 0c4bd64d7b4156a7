/*
 * Reads and writes the pages of one index file, caching decoded nodes by page offset, each tagged
 * with the lock_ value under which its bytes were last confirmed. A page cached under another lock
 * is reused only if its reread bytes match; otherwise it is dropped, unannounced_ is set and
 * epoch_ is bumped, as epoch_ also is on every node write. While holding_ is set, writes collect
 * in held_, which readThrough lays over file reads until release() flushes the journal and writes
 * them. With a journal attached, writeBytes first records the changed byte runs of each page the
 * journal wants imaged.
 */
#include "import/engine/cdx_pager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "import/engine/coding.h"
#include "runtime/runtime_error.h"

namespace zv::engine::cdx {
namespace {
constexpr const char* kSubsystem = "DBFCDX";
// 4096 pages of 512 bytes; trim() drops the whole cache once it grows past this.
constexpr size_t kMaxCachedNodes = 4096;  // 2 MB of pages: far more than a table's index
}  // namespace

void Pager::corrupt(const std::string& what) const {
    rt::raise(rt::GenCode::Corruption, kSubsystem, op_, "Index corrupted: " + what, fileName_);
}

// Returns how many bytes are valid: the file's read count, raised to cover any overlapping held
// write. Example: with a 1024-byte file and a held 512-byte write at 1024, reading 512 bytes at
// 1024 gets 0 from the file and returns 512.
size_t Pager::readThrough(uint64_t offset, uint8_t* dst, size_t n) {
    long long got = file_.readAt(offset, dst, n);
    if (got < 0)
        rt::raise(rt::GenCode::Read, kSubsystem, op_, "Read error", fileName_,
                  static_cast<uint32_t>(file_.lastError()));
    // Writes held back are shown over the file instead of being written early: a batch's
    // writes must all follow its journal lines, which go out once, at release().
    size_t have = static_cast<size_t>(got);
    for (const HeldWrite& w : held_) {
        // Held writes are applied in order, so a later one overwrites an earlier one where they
        // overlap.
        const uint64_t from = std::max(offset, w.offset);
        const uint64_t to = std::min(offset + n, w.offset + w.bytes.size());
        if (from >= to) continue;
        std::memcpy(dst + (from - offset), w.bytes.data() + (from - w.offset), to - from);
        have = std::max<size_t>(have, to - offset);
    }
    return have;
}

void Pager::readBytes(uint64_t offset, void* dst, size_t n) {
    if (readThrough(offset, static_cast<uint8_t*>(dst), n) != n)
        corrupt("page at offset " + std::to_string(offset) + " lies beyond the end of the file");
}

void Pager::writeBytes(uint64_t offset, const void* src, size_t n, bool imaged) {
    // Rounds down to the page holding the first byte: offset 1030 gives 1024.
    const uint64_t firstBlock = offset / kPageSize * kPageSize;
    if (journal_ && n > 0 && imaged) {
        for (uint64_t b = firstBlock; b < offset + n; b += kPageSize) {
            if (!journal_->wantsImage(b)) continue;
            const uint8_t* old;
            size_t have = kPageSize;
            std::array<uint8_t, kPageSize> read{};
            auto it = cache_.find(static_cast<uint32_t>(b));
            // Old bytes come from the cache only when they were confirmed under the current lock;
            // otherwise they come from the file with held writes laid over.
            if (it != cache_.end() && it->second.lock == lock_) {
                old = it->second.bytes.data();
            } else {
                old = read.data();
                have = readThrough(b, read.data(), read.size());  // past the end: cut by recovery
            }
            const size_t from = std::max(b, offset) - b;
            // to is cut at have, so bytes past the file end are not imaged.
            const size_t to = std::min<size_t>(have, std::min(b + kPageSize, offset + n) - b);
            if (to > from)
                imageChanges(b + from, old + from,
                             static_cast<const uint8_t*>(src) + (b + from - offset), to - from);
        }
    }
    if (holding_) {
        const auto* b = static_cast<const uint8_t*>(src);
        held_.push_back({offset, std::vector<uint8_t>(b, b + n)});
    } else {
        // Pending journal lines go out first, so each direct write follows its journal lines.
        if (journal_) journal_->flush();
        writeNow(offset, src, n);
    }
    if (sizeKnown_ && offset + n > size_) size_ = offset + n;
    // Keep the page bytes of cached nodes true to the file. A cached page not yet checked
    // under this lock may be stale; it is forgotten rather than patched.
    for (uint64_t b = firstBlock; b < offset + n; b += kPageSize) {
        auto it = cache_.find(static_cast<uint32_t>(b));
        if (it == cache_.end()) continue;
        if (it->second.lock != lock_) {
            cache_.erase(it);
            ++epoch_;
            continue;
        }
        const uint64_t from = std::max(b, offset), to = std::min(b + kPageSize, offset + n);
        std::memcpy(it->second.bytes.data() + (from - b),
                    static_cast<const uint8_t*>(src) + (from - offset), to - from);
    }
}

// Equal 8-byte blocks are skipped, then equal single bytes. A run keeps growing while another
// differing byte lies within kJoin bytes of its last one: differences at 0 and 5 give one 6-byte
// run, while differences at 0 and 20 give two 1-byte runs.
void Pager::imageChanges(uint64_t at, const uint8_t* old, const uint8_t* now, size_t end) {
    // Only the bytes this write changes, in runs (short equal stretches inside a run cost less
    // than another line): put back newest first, they undo it.
    constexpr size_t kJoin = 8;
    for (size_t i = 0; i < end;) {
        if (i + 8 <= end && std::memcmp(old + i, now + i, 8) == 0) {
            i += 8;
            continue;
        }
        if (old[i] == now[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        for (size_t j = i + 1; j < end && j <= last + kJoin; ++j)
            if (old[j] != now[j]) last = j;
        journal_->addImage(at + i, old + i, now + i, last + 1 - i);
        i = last + 1;
    }
}

// On failure, drop() clears the held writes, the cache and the known size before the Write error
// is raised.
void Pager::writeNow(uint64_t offset, const void* src, size_t n) {
    if (!file_.writeAt(offset, src, n)) {
        const int err = file_.lastError();
        drop();  // part of it may have reached the file
        rt::raise(rt::GenCode::Write, kSubsystem, op_, "Write error", fileName_,
                  static_cast<uint32_t>(err));
    }
}

void Pager::writeHeld() {
    if (held_.empty()) return;
    if (journal_) journal_->flush();
    // held_ is emptied before writing, so if a write raises, the rest of the batch is not left
    // held.
    std::vector<HeldWrite> writes;
    writes.swap(held_);
    for (const HeldWrite& w : writes) writeNow(w.offset, w.bytes.data(), w.bytes.size());
}

// Journal lines are flushed before the held writes, which keep their order within the batch.
void Pager::release() {
    holding_ = false;
    if (journal_) journal_->flush();
    writeHeld();
}

std::array<uint8_t, kHeaderSize> Pager::readHeader(uint32_t offset) {
    if (offset % kPageSize != 0)
        corrupt("tag header offset " + std::to_string(offset) + " is not on a page");
    std::array<uint8_t, kHeaderSize> b;
    readBytes(offset, b.data(), b.size());
    return b;
}

// A different key length is a miss but leaves the entry in place. A page from another lock is
// reread and, if it matches byte for byte, re-tagged with the current lock; a mismatch or short
// read erases it, sets unannounced_ and bumps epoch_.
const Pager::Cached* Pager::checked(uint32_t offset, uint16_t keyLength) {
    auto it = cache_.find(offset);
    if (it == cache_.end() || it->second.keyLength != keyLength) return nullptr;
    if (it->second.lock == lock_) return &it->second;
    std::array<uint8_t, kPageSize> page;
    if (readThrough(offset, page.data(), page.size()) == page.size() &&
        page == it->second.bytes) {
        it->second.lock = lock_;
        return &it->second;
    }
    unannounced_ = true;
    cache_.erase(it);
    ++epoch_;
    return nullptr;
}

bool Pager::stillCached(uint32_t offset, uint16_t keyLength) {
    if (checked(offset, keyLength)) return true;
    // epoch_ is bumped on every miss, even when nothing was cached.
    ++epoch_;
    return false;
}

std::shared_ptr<const Node> Pager::node(uint32_t offset, const KeyFormat& fmt) {
    if (const Cached* c = checked(offset, fmt.keyLength)) return c->node;
    if (offset < kHeaderSize || offset % kPageSize != 0 || offset == kNone)
        corrupt("node offset " + std::to_string(offset) + " is invalid");
    std::array<uint8_t, kPageSize> page;
    readBytes(offset, page.data(), page.size());
    auto n = std::make_shared<Node>();
    std::string why;
    if (!decodeNode(page, fmt, *n, why)) corrupt(why + " (page " + std::to_string(offset) + ")");
    n->offset = offset;
    // The raw page is kept beside the node so checked() can compare it with the file later.
    cache_[offset] = Cached{fmt.keyLength, n, page, lock_};
    return n;
}

void Pager::writeNode(const Node& node, const KeyFormat& fmt, bool wholeChange) {
    writeNode(Node(node), fmt, wholeChange);
}

void Pager::writeNode(Node&& node, const KeyFormat& fmt, bool wholeChange) {
    node.checkInvariants(fmt);
    // Checked in every build (the encoder stops at a full page): an over-full node would
    // overwrite its own entries on disk.
    std::array<uint8_t, kPageSize> page{};
    // Encoding goes into a zeroed buffer before anything reaches the file, so an overflow raises
    // with nothing written.
    if (!encodeNode(node, fmt, page))
        rt::raise(rt::GenCode::Write, kSubsystem, op_,
                  "Index page " + std::to_string(node.offset) + " would overflow; nothing written",
                  fileName_);
    const uint32_t offset = node.offset;
    // A whole change is written without byte images.
    writeBytes(offset, page.data(), page.size(), !wholeChange);
    cache_[offset] =
        Cached{fmt.keyLength, std::make_shared<const Node>(std::move(node)), page, lock_};
    ++epoch_;
}

void Pager::writeLeftLink(uint32_t offset, uint32_t left) {
    writeLink(offset, kNodeLeft, left);
}
void Pager::writeRightLink(uint32_t offset, uint32_t right) {
    writeLink(offset, kNodeRight, right);
}

// writeBytes has already patched the cached page bytes. Because the cached node is shared as
// const, a copy with the new link replaces it.
void Pager::writeLink(uint32_t offset, uint32_t fieldOffset, uint32_t value) {
    uint8_t bytes[4];
    coding::putLe32(bytes, value);
    writeBytes(offset + fieldOffset, bytes, sizeof bytes);
    auto it = cache_.find(offset);
    if (it != cache_.end()) {
        auto copy = std::make_shared<Node>(*it->second.node);
        (fieldOffset == kNodeLeft ? copy->left : copy->right) = value;
        it->second.node = std::move(copy);
    }
    ++epoch_;
}

uint32_t Pager::allocate(uint32_t bytes) {
    // New space starts at the file size rounded up to a page, so a 1100-byte file allocates at
    // 1536. The limit check keeps the new end below kNone.
    uint64_t end = (fileSize() + kPageSize - 1) / kPageSize * kPageSize;
    if (end + bytes >= kNone)
        rt::raise(rt::GenCode::Limit, kSubsystem, op_, "Index file is full", fileName_);
    // The journal learns of the growth before the zero bytes are written.
    if (journal_) journal_->noteGrowth(end + bytes);
    std::vector<uint8_t> zeros(bytes, 0);
    writeBytes(end, zeros.data(), zeros.size());
    return static_cast<uint32_t>(end);
}

void Pager::drop() {
    held_.clear();
    releaseCache();
    sizeKnown_ = false;
    ++epoch_;
    ++dropCount_;
}

void Pager::trim() {
    if (cache_.size() > kMaxCachedNodes) releaseCache();
}

void Pager::releaseCache() {
    // clear() keeps the bucket array and walks all of it, so a cache that once grew large would
    // make every later drop (one per index lock, i.e. per seek) cost as much as the largest
    // cache; a fresh map costs what it holds.
    std::unordered_map<uint32_t, Cached> fresh;
    cache_.swap(fresh);
}

// Returns true when no size is cached. Otherwise it replaces the cached size with a fresh read and
// reports whether the two agree.
bool Pager::sizeUnchanged() {
    if (!sizeKnown_) return true;
    const uint64_t cached = size_;
    sizeKnown_ = false;
    return fileSize() == cached;
}

uint64_t Pager::fileSize() {
    if (!sizeKnown_) {
        auto s = file_.size();
        if (!s)
            rt::raise(rt::GenCode::Read, kSubsystem, op_, "Read error", fileName_,
                      static_cast<uint32_t>(file_.lastError()));
        size_ = *s;
        // Held writes not yet in the file still count toward the size.
        for (const HeldWrite& w : held_) size_ = std::max<uint64_t>(size_, w.offset + w.bytes.size());
        sizeKnown_ = true;
    }
    return size_;
}

}  // namespace zv::engine::cdx
