#pragma once
// One B+tree of a CDX file (a tag, or the tag directory) in stored order: ascending by
// (key bytes, record number). Internal to the CDX code.
//
// Tree shape we maintain (and check): every interior entry holds the greatest (key, recno) of
// its child; every level is linked left to right by sibling pointers with -1 at both ends; all
// leaves are at one depth; only the root may be empty (an empty root is a leaf). The root page
// never moves: a root split moves the root's entries into new children and rewrites the root
// page in place, so a single page write publishes the new level.
//
// Crash points. Every change writes its pages in an order (see place() and removeFrom()) that
// keeps each entry that was in the tree found by a descent and met once by a forward walk after
// a crash between any two writes. Inside one multi-page change the tree can still be one the
// checker rejects and a reader sees slightly wrong until recovery puts the pages back:
//  - a last key that grew: the parent's bound is written before the leaf, so the bound is
//    larger than the leaf's last key (seeks and walks unaffected);
//  - a split, after the parent but before the old page shrinks: the moved entries stand in the
//    old page and in the new one, which is not yet on the sibling chain (seeks and forward walks
//    correct; a backward step out of the new page meets the moved entries again);
//  - a split, after the old page shrinks but before the right neighbour's back link: a backward
//    walk from that neighbour passes over the new page's entries;
//  - an emptied page, after its parent entry is gone but before its neighbours are relinked: an
//    empty leaf stays on the chain (walks pass it).
// A single-page change (the common case) leaves no such state, so the journal keeps no
// before-image for it: the tree is whole before and after that one write, and the keys the
// journal names are enough to mend the entries.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/cdx_pager.h"

namespace zv::engine::cdx {

// A place between entries: `slot` may equal the leaf's size (after its last entry).
struct Pos {
    uint32_t page = 0;
    uint32_t slot = 0;
};

class Tree {
  public:
    Tree(Pager& pager, uint32_t headerOffset, KeyFormat fmt)
        : pager_(pager), headerOffset_(headerOffset), fmt_(fmt) {}

    const KeyFormat& format() const { return fmt_; }
    void setFormat(KeyFormat fmt) { fmt_ = fmt; }
    uint32_t headerOffset() const { return headerOffset_; }
    uint32_t root();
    // Before a position on `page` from an earlier lock is used: the page must still be cached
    // and unchanged in the file, else the pager's epoch moves and the position is found again.
    void recheck(uint32_t page) { pager_.stillCached(page, fmt_.keyLength); }

    // Position of the first entry for which `before` is false (`before` must be true for a
    // prefix of the stored order and false after it). May be an end-of-leaf place.
    Pos search(const std::function<bool(const Entry&)>& before);
    Pos lowerBound(std::string_view key, uint32_t recno);
    // Moves an end-of-leaf place to the next real entry; false when there is none.
    bool settle(Pos& pos);
    bool first(Pos& pos);
    bool last(Pos& pos);
    // One entry forward / back in stored order from a real entry; false at the ends.
    bool step(Pos& pos, bool forward);
    // The entry at a real position.
    Entry entryAt(const Pos& pos);

    // False when (key, recno) is already present, or with `unique` when the key is.
    bool insert(std::string_view key, uint32_t recno, bool unique);
    bool remove(std::string_view key, uint32_t recno);
    uint64_t count();

    // Writes a new tree of `entries` (sorted, distinct) at the end of the file; returns the
    // root offset.
    static uint32_t build(Pager& pager, const KeyFormat& fmt, const std::vector<Entry>& entries);

  private:
    struct Step {
        uint32_t page;
        uint32_t slot;
    };
    using Path = std::vector<Step>;
    Path descend(const std::function<bool(const Entry&)>& before);
    void place(Path& path, size_t depth, Node node, bool appendHint);
    void fixParent(Path& path, size_t depth, const Node& node);
    void removeFrom(Path& path, size_t depth, Node node);
    // Writes a changed leaf when that one page write is the whole change (it fits, and its
    // parent's bound still holds); false, writing nothing, otherwise.
    bool writtenAlone(const Path& path, Node& leaf);
    // The leaf next to `n`, after checking that it links back (a cycle or a stray pointer in a
    // corrupt file raises instead of walking forever).
    uint32_t sibling(const Node& n, bool right);
    std::shared_ptr<const Node> node(uint32_t offset) { return pager_.node(offset, fmt_); }

    Pager& pager_;
    uint32_t headerOffset_;
    KeyFormat fmt_;
    uint32_t root_ = 0;
    uint64_t rootDropCount_ = ~0ull;
};

// Splits entries[0, n) into consecutive pieces that each fit one node; returns the start of
// every piece. Two pieces are balanced unless `appendHint` (then the first is filled).
std::vector<size_t> partition(bool leaf, const std::vector<Entry>& entries, const KeyFormat& fmt,
                              bool appendHint);

}  // namespace zv::engine::cdx
