/*
 * Keeps the notices and damage marks shared by one Workspace's work areas. Notices queue until a
 * sink is set, then are replayed to it in order.
 */
#include "import/engine/workspace_state.h"

#include <filesystem>

namespace zv::engine {

namespace {
// When the path cannot be resolved, it is used as given, so marking and lookup still agree if they
// spell the file the same way.
std::string canonical(const std::string& path) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : c.string();
}
}  // namespace

void WorkspaceState::setNoticeSink(NoticeSink sink) {
    sink_ = std::move(sink);
    if (!sink_) return;
    std::vector<std::string> kept;
    kept.swap(kept_);
    for (const std::string& text : kept) sink_(text);
}

void WorkspaceState::notice(const std::string& text) {
    if (sink_)
        sink_(text);
    else
        kept_.push_back(text);
}

void WorkspaceState::markDamaged(const std::string& tablePath, const std::string& why) {
    // emplace leaves an existing entry alone, so a second mark on the same file keeps its first
    // reason.
    damaged_.emplace(canonical(tablePath), why);
}

std::optional<std::string> WorkspaceState::damaged(const std::string& tablePath) const {
    if (damaged_.empty()) return std::nullopt;
    auto it = damaged_.find(canonical(tablePath));
    if (it == damaged_.end()) return std::nullopt;
    return it->second;
}

}  // namespace zv::engine
