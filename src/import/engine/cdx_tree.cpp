// Search, walk, insert and remove on one CDX B+tree. Shape rules in cdx_tree.h.
#include "import/engine/cdx_tree.h"

#include <algorithm>
#include <cassert>

#include "import/engine/coding.h"

namespace zv::engine::cdx {
namespace {

constexpr size_t kMaxDepth = 32;  // far beyond any real tree; a deeper one loops

}  // namespace

uint32_t Tree::root() {
    // A root kept from an earlier lock is believed while its page still says it is a root
    // (a root split rewrites the old root page; node() reads it again when it changed).
    if (rootDropCount_ == pager_.dropCount() && node(root_)->isRoot()) return root_;
    uint8_t b[4];
    pager_.readBytes(headerOffset_ + kHdrRoot, b, sizeof b);
    root_ = coding::getLe32(b);
    rootDropCount_ = pager_.dropCount();
    return root_;
}

Tree::Path Tree::descend(const std::function<bool(const Entry&)>& before) {
    Path path;
    uint32_t page = root();
    for (;;) {
        if (path.size() >= kMaxDepth) pager_.corrupt("tree is deeper than any valid index");
        auto n = node(page);
        if (n->isRoot() && !path.empty())
            pager_.corrupt("page " + std::to_string(page) + " below the root is marked as a root");
        const auto& es = n->entries;
        auto it = std::partition_point(es.begin(), es.end(), before);
        uint32_t slot = static_cast<uint32_t>(it - es.begin());
        if (n->isLeaf()) {
            path.push_back({page, slot});
            return path;
        }
        if (es.empty()) {
            if (!n->isRoot()) pager_.corrupt("empty interior page " + std::to_string(page));
            path.push_back({page, 0});  // an empty tree whose root is still interior
            return path;
        }
        if (slot == es.size()) --slot;
        path.push_back({page, slot});
        page = es[slot].child;
    }
}

Pos Tree::search(const std::function<bool(const Entry&)>& before) {
    Path path = descend(before);
    return {path.back().page, path.back().slot};
}

Pos Tree::lowerBound(std::string_view key, uint32_t recno) {
    return search([&](const Entry& e) { return compareEntry(e.key, e.recno, key, recno) < 0; });
}

bool Tree::settle(Pos& pos) {
    uint64_t guard = pager_.fileSize() / kPageSize + 1;
    for (;;) {
        auto n = node(pos.page);
        if (!n->isLeaf()) return false;  // empty tree with an interior root
        if (pos.slot < n->entries.size()) return true;
        if (n->right == kNone) return false;
        if (guard-- == 0) pager_.corrupt("leaf sibling chain loops");
        pos = {sibling(*n, true), 0};
    }
}

bool Tree::first(Pos& pos) {
    pos = search([](const Entry&) { return false; });
    return settle(pos);
}

bool Tree::last(Pos& pos) {
    pos = search([](const Entry&) { return true; });
    return step(pos, false);
}

bool Tree::step(Pos& pos, bool forward) {
    if (forward) {
        ++pos.slot;
        return settle(pos);
    }
    uint64_t guard = pager_.fileSize() / kPageSize + 1;
    for (;;) {
        if (pos.slot > 0) {
            auto n = node(pos.page);
            if (!n->isLeaf()) return false;
            pos.slot = std::min<uint32_t>(pos.slot, static_cast<uint32_t>(n->entries.size()));
            if (pos.slot > 0) {
                --pos.slot;
                return true;
            }
        }
        auto n = node(pos.page);
        if (n->left == kNone) return false;
        if (guard-- == 0) pager_.corrupt("leaf sibling chain loops");
        const uint32_t left = sibling(*n, false);
        pos = {left, static_cast<uint32_t>(node(left)->entries.size())};
    }
}

uint32_t Tree::sibling(const Node& n, bool right) {
    const uint32_t next = right ? n.right : n.left;
    auto s = node(next);
    if ((right ? s->left : s->right) != n.offset || !s->isLeaf())
        pager_.corrupt("sibling links of pages " + std::to_string(n.offset) + " and " +
                       std::to_string(next) + " disagree");
    return next;
}

Entry Tree::entryAt(const Pos& pos) {
    auto n = node(pos.page);
    assert(pos.slot < n->entries.size());
    return n->entries[pos.slot];
}

uint64_t Tree::count() {
    Pos pos = search([](const Entry&) { return false; });
    uint64_t total = 0;
    uint64_t guard = pager_.fileSize() / kPageSize + 1;
    for (uint32_t page = pos.page; page != kNone;) {
        auto n = node(page);
        if (!n->isLeaf()) break;
        total += n->entries.size();
        if (guard-- == 0) pager_.corrupt("leaf sibling chain loops");
        page = n->right == kNone ? kNone : sibling(*n, true);
    }
    return total;
}

bool Tree::insert(std::string_view key, uint32_t recno, bool unique) {
    assert(key.size() == fmt_.keyLength);
    Path path =
        descend([&](const Entry& e) { return compareEntry(e.key, e.recno, key, recno) < 0; });
    if (unique) {
        // Entries of one key stand together: the neighbours of the place tell, when both are
        // in this leaf; otherwise look from the key's first place.
        auto n = node(path.back().page);
        const uint32_t at = path.back().slot;
        if (n->isLeaf() && at > 0 && at < n->entries.size()) {
            if (n->entries[at - 1].key == key || n->entries[at].key == key) return false;
        } else {
            Pos p = lowerBound(key, 0);
            if (settle(p) && node(p.page)->entries[p.slot].key == key) return false;
        }
    }
    Node leaf = *node(path.back().page);
    if (!leaf.isLeaf()) {  // empty tree under an interior root: becomes a root leaf
        leaf.attr = kAttrRoot | kAttrLeaf;
        leaf.entries.clear();
        path.back().slot = 0;
    }
    uint32_t slot = path.back().slot;
    if (slot < leaf.entries.size() && leaf.entries[slot].key == key &&
        leaf.entries[slot].recno == recno)
        return false;
    leaf.entries.insert(leaf.entries.begin() + slot, Entry{std::string(key), recno, 0});
    if (writtenAlone(path, leaf)) return true;
    const bool append = slot + 1 == leaf.entries.size() && leaf.right == kNone;
    place(path, path.size() - 1, std::move(leaf), append);
    return true;
}

bool Tree::writtenAlone(const Path& path, Node& leaf) {
    if (leaf.entries.empty()) return false;
    if (path.size() > 1) {
        const Step& up = path[path.size() - 2];
        auto parent = node(up.page);
        if (up.slot >= parent->entries.size()) return false;
        const Entry& bound = parent->entries[up.slot];
        const Entry& last = leaf.entries.back();
        if (bound.key != last.key || bound.recno != last.recno || bound.child != leaf.offset)
            return false;
    }
    if (!fits(true, leaf.entries, 0, leaf.entries.size(), fmt_)) return false;
    pager_.writeNode(std::move(leaf), fmt_, /*wholeChange=*/true);
    return true;
}

void Tree::place(Path& path, size_t depth, Node node, bool appendHint) {
    const size_t n = node.entries.size();
    if (fits(node.isLeaf(), node.entries, 0, n, fmt_)) {
        // A grown last key goes to the parents first, so a descent never passes this page by
        // for a key it holds.
        fixParent(path, depth, node);
        pager_.writeNode(std::move(node), fmt_);
        return;
    }
    std::vector<size_t> cuts = partition(node.isLeaf(), node.entries, fmt_, appendHint);
    cuts.push_back(n);
    const uint16_t childAttr = node.isLeaf() ? kAttrLeaf : 0;
    const bool isRoot = depth == 0;
    // Pieces that get new pages: all of them for the root (its page stays the root), all but
    // the first otherwise (the first stays in this page).
    const size_t firstNew = isRoot ? 0 : 1;
    std::vector<Node> pieces;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        Node piece;
        piece.attr = childAttr;
        piece.entries.assign(std::make_move_iterator(node.entries.begin() + cuts[i]),
                             std::make_move_iterator(node.entries.begin() + cuts[i + 1]));
        piece.offset = i >= firstNew ? pager_.allocate(kPageSize) : node.offset;
        pieces.push_back(std::move(piece));
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].left = i > 0 ? pieces[i - 1].offset : (isRoot ? kNone : node.left);
        pieces[i].right =
            i + 1 < pieces.size() ? pieces[i + 1].offset : (isRoot ? kNone : node.right);
    }
    // Write order (readers are locked out; the order limits what a crash between two writes
    // can leave): the new pages, complete, before anything points at them; then the parent
    // that points at them; then this page shrunk to its first piece with its right link to the
    // new ones; then the right neighbour's back link. Until this page is shrunk it still holds
    // every entry it had, so after a crash between any two of these writes every entry is found
    // by a descent from the root and met once by a walk along the sibling links; what is left
    // is a parent bound or a link the checker reports, which recovery puts back from the
    // journal's page images. (Shrinking this page before the parent knows the new page, as a
    // B-link tree would, leaves the moved entries to readers that move right within a search;
    // neither ours nor the package's seek does, so that order would hide them.) A root split is
    // published by its single root write.
    for (size_t i = firstNew; i < pieces.size(); ++i) pager_.writeNode(pieces[i], fmt_);
    auto parentEntry = [](const Node& p) {
        const Entry& last = p.entries.back();
        return Entry{last.key, last.recno, p.offset};
    };
    if (isRoot) {
        Node root;
        root.offset = node.offset;
        root.attr = kAttrRoot;
        for (const Node& p : pieces) root.entries.push_back(parentEntry(p));
        place(path, 0, std::move(root), false);
        return;
    }
    Node parent = *this->node(path[depth - 1].page);
    const uint32_t slot = path[depth - 1].slot;
    parent.entries[slot] = parentEntry(pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i)
        parent.entries.insert(parent.entries.begin() + slot + i, parentEntry(pieces[i]));
    place(path, depth - 1, std::move(parent), appendHint);
    pager_.writeNode(pieces[0], fmt_);
    if (node.right != kNone) pager_.writeLeftLink(node.right, pieces.back().offset);
}

void Tree::fixParent(Path& path, size_t depth, const Node& child) {
    if (depth == 0 || child.entries.empty()) return;
    auto parent = node(path[depth - 1].page);
    const uint32_t slot = path[depth - 1].slot;
    const Entry& last = child.entries.back();
    if (slot >= parent->entries.size()) pager_.corrupt("tree path lost its parent entry");
    const Entry& cur = parent->entries[slot];
    if (cur.key == last.key && cur.recno == last.recno && cur.child == child.offset) return;
    Node copy = *parent;
    copy.entries[slot] = Entry{last.key, last.recno, child.offset};
    pager_.writeNode(copy, fmt_);
    fixParent(path, depth - 1, copy);
}

bool Tree::remove(std::string_view key, uint32_t recno) {
    Path path =
        descend([&](const Entry& e) { return compareEntry(e.key, e.recno, key, recno) < 0; });
    Node leaf = *node(path.back().page);
    const uint32_t slot = path.back().slot;
    if (!leaf.isLeaf() || slot >= leaf.entries.size() || leaf.entries[slot].key != key ||
        leaf.entries[slot].recno != recno)
        return false;
    leaf.entries.erase(leaf.entries.begin() + slot);
    if (writtenAlone(path, leaf)) return true;
    removeFrom(path, path.size() - 1, std::move(leaf));
    return true;
}

void Tree::removeFrom(Path& path, size_t depth, Node node) {
    if (!node.entries.empty()) {
        // A page packed tighter by another engine may not fit our encoding even one entry
        // shorter (and removing an entry can lengthen its successor's stored suffix): split it.
        if (!fits(node.isLeaf(), node.entries, 0, node.entries.size(), fmt_)) {
            place(path, depth, std::move(node), false);
            return;
        }
        pager_.writeNode(node, fmt_);
        fixParent(path, depth, node);
        return;
    }
    if (depth == 0) {  // the tree is empty: the root becomes an empty root leaf
        node.attr = kAttrRoot | kAttrLeaf;
        node.left = node.right = kNone;
        pager_.writeNode(node, fmt_);
        return;
    }
    // Drop the emptied page from its parent, then unlink it from its level; the page itself is
    // abandoned (never put on the free list).
    Node parent = *this->node(path[depth - 1].page);
    parent.entries.erase(parent.entries.begin() + path[depth - 1].slot);
    removeFrom(path, depth - 1, std::move(parent));
    if (node.left != kNone) pager_.writeRightLink(node.left, node.right);
    if (node.right != kNone) pager_.writeLeftLink(node.right, node.left);
}

std::vector<size_t> partition(bool leaf, const std::vector<Entry>& entries, const KeyFormat& fmt,
                              bool appendHint) {
    const size_t n = entries.size();
    // Greedy: each piece as long as fits (fits is monotone in the piece's end).
    std::vector<size_t> cuts;
    for (size_t b = 0; b < n;) {
        cuts.push_back(b);
        size_t lo = b + 1, hi = n;  // b+1 always fits: one entry fits any node
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (fits(leaf, entries, b, mid, fmt))
                lo = mid;
            else
                hi = mid - 1;
        }
        b = lo;
    }
    if (cuts.size() != 2 || appendHint) return cuts;
    // Two pieces: prefer the split nearest the middle where both halves fit.
    for (size_t d = 0; d <= n / 2; ++d) {
        for (size_t s : {n / 2 - d, n / 2 + d}) {
            if (s == 0 || s >= n) continue;
            if (fits(leaf, entries, 0, s, fmt) && fits(leaf, entries, s, n, fmt)) return {0, s};
        }
    }
    return cuts;
}

}  // namespace zv::engine::cdx
