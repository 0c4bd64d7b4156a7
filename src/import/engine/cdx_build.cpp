// Bulk build of a new tree from sorted entries: full pages, bottom level first.
#include <cassert>

#include "import/engine/cdx_tree.h"

namespace zv::engine::cdx {

// Builds the tree bottom-up from entries that must already be sorted. Each pass cuts the current
// level into pages, writes them, and collects one parent entry per non-empty page: its last key
// and record number, pointing at that page. The loop stops when a level fits one page, and that
// page's offset is returned as the root.
uint32_t Tree::build(Pager& pager, const KeyFormat& fmt, const std::vector<Entry>& entries) {
    std::vector<Entry> level = entries;
    bool leaf = true;
    for (;;) {
        std::vector<size_t> cuts = partition(leaf, level, fmt, /*appendHint=*/true);
        // The cuts are the starting indices of the pages. Adding level.size() closes the last
        // page, so page i holds entries cuts[i] up to cuts[i+1].
        if (cuts.empty()) cuts.push_back(0);  // an empty tree is one empty root leaf
        cuts.push_back(level.size());
        const size_t count = cuts.size() - 1;
        // All pages of a level sit in one block, so page i is at base + i*kPageSize and its
        // siblings are the neighbouring offsets.
        const uint32_t base = pager.allocate(static_cast<uint32_t>(count * kPageSize));
        std::vector<Entry> parents;
        for (size_t i = 0; i < count; ++i) {
            Node node;
            node.offset = base + static_cast<uint32_t>(i * kPageSize);
            // The root attribute goes only on a level of one page, which is also the last pass.
            node.attr =
                static_cast<uint16_t>((leaf ? kAttrLeaf : 0) | (count == 1 ? kAttrRoot : 0));
            node.left = i > 0 ? node.offset - kPageSize : kNone;
            node.right = i + 1 < count ? node.offset + kPageSize : kNone;
            node.entries.assign(level.begin() + cuts[i], level.begin() + cuts[i + 1]);
            pager.writeNode(node, fmt);
            // Only an empty tree's single root page can be empty. It gets no parent entry, and the
            // loop ends on it anyway.
            if (!node.entries.empty())
                parents.push_back(
                    Entry{node.entries.back().key, node.entries.back().recno, node.offset});
        }
        if (count == 1) return base;
        level = std::move(parents);
        leaf = false;
    }
}

}  // namespace zv::engine::cdx
