#include "import/engine/cdx_check.h"

#include <optional>
#include <unordered_set>

#include "runtime/runtime_error.h"

namespace zv::engine::cdx {
namespace {

constexpr size_t kMaxProblems = 50;
constexpr int kMaxDepth = 32;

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

class Checker {
  public:
    Checker(Pager& pager, Tree& tree, bool unique) : pager_(pager), tree_(tree), unique_(unique) {}

    CdxCheckResult run() {
        uint32_t root;
        try {
            root = tree_.root();
        } catch (const rt::RuntimeError& e) {
            problem(e.record().description);
            return std::move(result_);
        }
        visit(root, 0, true);
        result_.depth = leafDepth_ ? *leafDepth_ + 1 : static_cast<int>(levels_.size());
        checkSiblings();
        return std::move(result_);
    }

  private:
    void problem(std::string text) {
        if (result_.problems.size() < kMaxProblems) result_.problems.push_back(std::move(text));
    }

    // Returns the last entry of the subtree at `page`, or nothing when it could not be read.
    std::optional<Entry> visit(uint32_t page, int depth, bool isRoot) {
        const std::string where = "page " + std::to_string(page);
        if (depth >= kMaxDepth || !seen_.insert(page).second) {
            problem(where + " is reached twice (the tree has a cycle or shared pages)");
            return std::nullopt;
        }
        std::shared_ptr<const Node> n;
        try {
            n = pager_.node(page, tree_.format());
        } catch (const rt::RuntimeError& e) {
            problem(e.record().description);
            return std::nullopt;
        }
        ++result_.pages;
        if (levels_.size() <= static_cast<size_t>(depth)) levels_.resize(depth + 1);
        levels_[depth].push_back(n);
        if (n->isRoot() != isRoot)
            problem(where + (isRoot ? " is the root but lacks the root attribute"
                                    : " has the root attribute below the root"));
        if (n->entries.empty() && !isRoot) problem(where + " is empty but still linked");
        for (size_t i = 1; i < n->entries.size(); ++i) {
            const Entry& a = n->entries[i - 1];
            const Entry& b = n->entries[i];
            if (compareEntry(a.key, a.recno, b.key, b.recno) >= 0)
                problem(where + ": entry " + std::to_string(i) + " (" + hexKey(b.key) + ", " +
                        std::to_string(b.recno) + ") is not above its predecessor");
        }
        if (n->isLeaf()) {
            if (!leafDepth_) leafDepth_ = depth;
            if (*leafDepth_ != depth)
                problem(where + " is a leaf at depth " + std::to_string(depth + 1) +
                        ", others are at " + std::to_string(*leafDepth_ + 1));
            for (size_t i = 0; i < n->entries.size(); ++i) {
                const Entry& e = n->entries[i];
                if (prev_ && i == 0 && compareEntry(prev_->key, prev_->recno, e.key, e.recno) >= 0)
                    problem(where + ": first entry is not above the previous leaf's last");
                if (prev_ && unique_ && prev_->key == e.key)
                    problem(where + ": unique tag holds key " + hexKey(e.key) + " twice");
                prev_ = e;
            }
            result_.keyCount += n->entries.size();
            return n->entries.empty() ? std::nullopt : std::optional<Entry>(n->entries.back());
        }
        std::optional<Entry> last;
        for (size_t i = 0; i < n->entries.size(); ++i) {
            const Entry& pe = n->entries[i];
            std::optional<Entry> childLast = visit(pe.child, depth + 1, false);
            if (childLast && (childLast->key != pe.key || childLast->recno != pe.recno))
                problem(where + ": entry " + std::to_string(i) + " (" + hexKey(pe.key) + ", " +
                        std::to_string(pe.recno) + ") differs from the last entry of its child " +
                        std::to_string(pe.child) + " (" + hexKey(childLast->key) + ", " +
                        std::to_string(childLast->recno) + ")");
            last = pe;
        }
        return last;
    }

    void checkSiblings() {
        for (size_t d = 0; d < levels_.size(); ++d) {
            const auto& level = levels_[d];
            for (size_t i = 0; i < level.size(); ++i) {
                uint32_t wantLeft = i > 0 ? level[i - 1]->offset : kNone;
                uint32_t wantRight = i + 1 < level.size() ? level[i + 1]->offset : kNone;
                const std::string where = "page " + std::to_string(level[i]->offset);
                if (level[i]->left != wantLeft)
                    problem(where + ": left sibling " + std::to_string(level[i]->left) +
                            ", expected " + std::to_string(wantLeft));
                if (level[i]->right != wantRight)
                    problem(where + ": right sibling " + std::to_string(level[i]->right) +
                            ", expected " + std::to_string(wantRight));
            }
        }
    }

    Pager& pager_;
    Tree& tree_;
    bool unique_;
    CdxCheckResult result_;
    std::unordered_set<uint32_t> seen_;
    std::vector<std::vector<std::shared_ptr<const Node>>> levels_;
    std::optional<int> leafDepth_;
    std::optional<Entry> prev_;
};

}  // namespace

CdxCheckResult checkTree(Pager& pager, Tree& tree, bool unique) {
    return Checker(pager, tree, unique).run();
}

bool storedInByteOrder(Tree& tree) {
    Pos pos;
    if (!tree.first(pos)) return true;
    Entry prev = tree.entryAt(pos);
    while (tree.step(pos, true)) {
        Entry cur = tree.entryAt(pos);
        if (compareEntry(prev.key, prev.recno, cur.key, cur.recno) >= 0) return false;
        prev = std::move(cur);
    }
    return true;
}

}  // namespace zv::engine::cdx
