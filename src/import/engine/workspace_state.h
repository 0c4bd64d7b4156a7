#pragma once
// What the work areas of one Workspace share: where information notices go, which tables were
// found damaged (their index no longer matches them), and where write journals live.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zv::engine {

using NoticeSink = std::function<void(const std::string& text)>;

class WorkspaceState {
  public:
    explicit WorkspaceState(std::string journalFolder, bool journalSync)
        : journalFolder_(std::move(journalFolder)), journalSync_(journalSync) {}

    // Notices (one line each: a mended interrupted write, a commit that failed while closing)
    // go to the sink; those raised before a sink is set are kept and handed to it when it is.
    void setNoticeSink(NoticeSink sink);
    void notice(const std::string& text);

    // A table whose index was found not to match it: no more writes to it in this Workspace.
    // Keyed by the table's canonical path, so every work area on the file sees it.
    void markDamaged(const std::string& tablePath, const std::string& why);
    std::optional<std::string> damaged(const std::string& tablePath) const;

    const std::string& journalFolder() const { return journalFolder_; }
    bool journalSync() const { return journalSync_; }

  private:
    NoticeSink sink_;
    std::vector<std::string> kept_;
    std::map<std::string, std::string> damaged_;
    std::string journalFolder_;
    bool journalSync_;
};

}  // namespace zv::engine
