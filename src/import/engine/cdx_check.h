#pragma once
// Structural check of one CDX tree and the byte-order walk. Internal to the CDX code.
#include "import/engine/cdx_index.h"
#include "import/engine/cdx_tree.h"

namespace zv::engine::cdx {

// Walks the whole tree from its root. Corrupt pages become problems; never raises for them.
CdxCheckResult checkTree(Pager& pager, Tree& tree, bool unique);
// Leaf walk: true when every stored entry follows its predecessor in (bytes, recno) order.
bool storedInByteOrder(Tree& tree);

}  // namespace zv::engine::cdx
