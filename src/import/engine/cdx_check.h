#pragma once
// Structural check of one CDX tree and the byte-order walk. Internal to the CDX code.
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "import/engine/cdx_index.h"
#include "import/engine/cdx_tree.h"

namespace zv::engine::cdx {

// The walk of one tree from its root, in parts: each advance() visits up to a number of pages,
// so a caller can release its lock between parts. The tree must not change between parts (the
// caller compares the index's change counter and starts a new check when it moved). Corrupt
// pages become problems; never raises for them.
class TreeCheck {
  public:
    explicit TreeCheck(bool unique) : unique_(unique) {}
    // Visits up to `pages` more pages (at least one); true once the whole tree is walked.
    bool advance(Pager& pager, Tree& tree, uint32_t pages);
    bool done() const { return done_; }
    // The result; complete once done().
    const CdxCheckResult& result() const { return result_; }

  private:
    struct Frame {
        std::shared_ptr<const Node> node;
        int depth = 0;
        size_t next = 0;  // the child entry to visit next
        std::optional<Entry> last;
    };
    // Visits one page. A leaf or an unreadable page is finished at once: returns its last entry
    // (empty optional inside when there is none). An interior page becomes a frame: returns
    // nothing, and its last entry goes to its parent when its children are done.
    std::optional<std::optional<Entry>> enter(Pager& pager, Tree& tree, uint32_t page, int depth,
                                              bool isRoot);
    void deliver(Frame& parent, const std::optional<Entry>& childLast);
    void finish();
    void problem(std::string text);

    bool unique_;
    bool started_ = false;
    bool done_ = false;
    CdxCheckResult result_;
    std::vector<Frame> stack_;
    std::unordered_set<uint32_t> seen_;
    std::vector<std::vector<std::shared_ptr<const Node>>> levels_;
    std::optional<int> leafDepth_;
    std::optional<Entry> prev_;
};

// Walks the whole tree from its root at once.
CdxCheckResult checkTree(Pager& pager, Tree& tree, bool unique);
// Leaf walk: true when every stored entry follows its predecessor in (bytes, recno) order.
bool storedInByteOrder(Tree& tree);

}  // namespace zv::engine::cdx
