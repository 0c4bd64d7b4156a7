/*
 * Checks a CDX tree's structure and collects problem texts instead of raising on corrupt pages.
 * TreeCheck walks depth-first, keeping interior pages as frames on an explicit stack so advance
 * can stop after a page budget and resume. enter checks one page's attributes and key order, and
 * for leaves also the order across leaves and a common depth. deliver compares a child's last
 * entry with the parent entry pointing to it. finish checks sibling links level by level.
 * checkTree runs one walk to the end; storedInByteOrder steps through the leaf entries.
 */
#include "import/engine/cdx_check.h"

#include <optional>
#include <unordered_set>

#include "runtime/runtime_error.h"

namespace zv::engine::cdx {
namespace {

// Problems beyond this count are dropped; pages and keys are still counted.
constexpr size_t kMaxProblems = 50;
// A path this deep is reported like a repeated page, which bounds the frame stack.
constexpr int kMaxDepth = 32;

// Printable ASCII is kept and any other byte becomes a backslash and two hex digits: byte 0x01
// shows as "\01".
std::string hexKey(std::string_view key) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            s += '\\';
            s += digits[c >> 4];
            s += digits[c & 15];
        }
    }
    return s;
}

}  // namespace

void TreeCheck::problem(std::string text) {
    if (result_.problems.size() < kMaxProblems) result_.problems.push_back(std::move(text));
}

// An unreadable root, or a root that is a leaf or unreadable page, finishes the check at once. The
// root counts toward the first call's budget.
bool TreeCheck::advance(Pager& pager, Tree& tree, uint32_t pages) {
    if (done_) return true;
    uint32_t visited = 0;
    if (!started_) {
        started_ = true;
        uint32_t root;
        try {
            root = tree.root();
        } catch (const rt::RuntimeError& e) {
            problem(e.record().description);
            finish();
            return true;
        }
        ++visited;
        if (enter(pager, tree, root, 0, true)) {
            finish();
            return true;
        }
    }
    // A budget of 0 still visits one page, so every call makes progress.
    while (!stack_.empty() && visited < std::max<uint32_t>(pages, 1)) {
        const size_t top = stack_.size() - 1;
        // A frame whose entries are all visited is popped, and its last entry goes up for
        // comparison with the parent entry pointing to it; the root frame has no parent.
        if (stack_[top].next == stack_[top].node->entries.size()) {
            const std::optional<Entry> last = stack_[top].last;
            stack_.pop_back();
            if (!stack_.empty()) deliver(stack_.back(), last);
            continue;
        }
        const Entry& pe = stack_[top].node->entries[stack_[top].next];
        ++visited;
        // An interior child returns nothing and is delivered later, when its own frame is popped.
        // A finished child is delivered now, even without a last entry, so the parent moves on.
        if (auto childLast = enter(pager, tree, pe.child, stack_[top].depth + 1, false))
            deliver(stack_[top], *childLast);
    }
    if (stack_.empty()) finish();
    return done_;
}

std::optional<std::optional<Entry>> TreeCheck::enter(Pager& pager, Tree& tree, uint32_t page,
                                                     int depth, bool isRoot) {
    using Finished = std::optional<std::optional<Entry>>;
    const std::string where = "page " + std::to_string(page);
    // seen_ lasts for the whole walk, so a page reached by two links is reported once and not
    // descended into again.
    if (depth >= kMaxDepth || !seen_.insert(page).second) {
        problem(where + " is reached twice (the tree has a cycle or shared pages)");
        return Finished(std::in_place);  // finished, no last entry
    }
    std::shared_ptr<const Node> n;
    try {
        n = pager.node(page, tree.format());
    } catch (const rt::RuntimeError& e) {
        problem(e.record().description);
        return Finished(std::in_place);  // finished, no last entry
    }
    ++result_.pages;
    // Pages are added to levels_ in walk order, which is left to right at each depth; finish
    // relies on this for the sibling checks.
    if (levels_.size() <= static_cast<size_t>(depth)) levels_.resize(depth + 1);
    levels_[depth].push_back(n);
    if (n->isRoot() != isRoot)
        problem(where + (isRoot ? " is the root but lacks the root attribute"
                                : " has the root attribute below the root"));
    // An empty root is allowed, since an empty tree is one empty root leaf.
    if (n->entries.empty() && !isRoot) problem(where + " is empty but still linked");
    for (size_t i = 1; i < n->entries.size(); ++i) {
        const Entry& a = n->entries[i - 1];
        const Entry& b = n->entries[i];
        // compareEntry >= 0 means the pair is not strictly rising in (key, record number).
        if (compareEntry(a.key, a.recno, b.key, b.recno) >= 0)
            problem(where + ": entry " + std::to_string(i) + " (" + hexKey(b.key) + ", " +
                    std::to_string(b.recno) + ") is not above its predecessor");
    }
    if (!n->isLeaf()) {
        stack_.push_back(Frame{n, depth, 0, std::nullopt});
        return std::nullopt;
    }
    // The first leaf reached sets the depth every other leaf must share.
    if (!leafDepth_) leafDepth_ = depth;
    if (*leafDepth_ != depth)
        problem(where + " is a leaf at depth " + std::to_string(depth + 1) + ", others are at " +
                std::to_string(*leafDepth_ + 1));
    for (size_t i = 0; i < n->entries.size(); ++i) {
        const Entry& e = n->entries[i];
        // prev_ carries over from leaf to leaf. Only the first entry needs comparing with the
        // previous leaf; the per-page loop above already covers the rest.
        if (prev_ && i == 0 && compareEntry(prev_->key, prev_->recno, e.key, e.recno) >= 0)
            problem(where + ": first entry is not above the previous leaf's last");
        // Equal keys with different record numbers pass the order check, so duplicates in a unique
        // tag are caught here.
        if (prev_ && unique_ && prev_->key == e.key)
            problem(where + ": unique tag holds key " + hexKey(e.key) + " twice");
        prev_ = e;
    }
    result_.keyCount += n->entries.size();
    return Finished(n->entries.empty() ? std::nullopt : std::optional<Entry>(n->entries.back()));
}

void TreeCheck::deliver(Frame& parent, const std::optional<Entry>& childLast) {
    const Entry& pe = parent.node->entries[parent.next];
    // An empty or unreadable child has no last entry and is not compared. The parent still records
    // its own entry and moves past it.
    if (childLast && (childLast->key != pe.key || childLast->recno != pe.recno))
        problem("page " + std::to_string(parent.node->offset) + ": entry " +
                std::to_string(parent.next) + " (" + hexKey(pe.key) + ", " +
                std::to_string(pe.recno) + ") differs from the last entry of its child " +
                std::to_string(pe.child) + " (" + hexKey(childLast->key) + ", " +
                std::to_string(childLast->recno) + ")");
    parent.last = pe;
    ++parent.next;
}

void TreeCheck::finish() {
    done_ = true;
    // The depth counts levels from 1. When no leaf was reached, it is the number of depths
    // visited.
    result_.depth = leafDepth_ ? *leafDepth_ + 1 : static_cast<int>(levels_.size());
    for (size_t d = 0; d < levels_.size(); ++d) {
        const auto& level = levels_[d];
        for (size_t i = 0; i < level.size(); ++i) {
            // A page's expected neighbours are the pages before and after it at the same depth, or
            // kNone at either end.
            uint32_t wantLeft = i > 0 ? level[i - 1]->offset : kNone;
            uint32_t wantRight = i + 1 < level.size() ? level[i + 1]->offset : kNone;
            const std::string where = "page " + std::to_string(level[i]->offset);
            if (level[i]->left != wantLeft)
                problem(where + ": left sibling " + std::to_string(level[i]->left) + ", expected " +
                        std::to_string(wantLeft));
            if (level[i]->right != wantRight)
                problem(where + ": right sibling " + std::to_string(level[i]->right) +
                        ", expected " + std::to_string(wantRight));
        }
    }
    // Releases the page references and the seen set once the result is complete.
    levels_.clear();
    seen_.clear();
}

CdxCheckResult checkTree(Pager& pager, Tree& tree, bool unique) {
    TreeCheck check(unique);
    // The largest budget lets a single advance walk the whole tree.
    while (!check.advance(pager, tree, 0xFFFFFFFFu)) {
    }
    return check.result();
}

bool storedInByteOrder(Tree& tree) {
    Pos pos;
    // An empty tree counts as ordered.
    if (!tree.first(pos)) return true;
    Entry prev = tree.entryAt(pos);
    // Walks until step reports no further entry, comparing each entry with the one before it.
    while (tree.step(pos, true)) {
        Entry cur = tree.entryAt(pos);
        if (compareEntry(prev.key, prev.recno, cur.key, cur.recno) >= 0) return false;
        prev = std::move(cur);
    }
    return true;
}

}  // namespace zv::engine::cdx
