/*
 * Keeps the open work areas in opening order, tracks the current one, and shares a single
 * WorkspaceState with every table it opens. Aliases are looked up trimmed and upper-cased. use
 * rejects a duplicate both before opening, for a given alias, and after, for the alias the table
 * ended up with. current_ is a raw pointer into areas_ and is cleared whenever its area leaves.
 */
#include "import/engine/workspace.h"

#include <algorithm>

#include "import/engine/engine_error.h"
#include "import/engine/table.h"
#include "platform/file_system.h"
#include "runtime/convert.h"

namespace zv::engine {

// An empty journal folder falls back to the program's folder.
Workspace::Workspace(EngineOptions options)
    : options_(options),
      state_(std::make_shared<WorkspaceState>(options_.journalFolder.empty()
                                                  ? platform::programFolder()
                                                  : options_.journalFolder,
                                              options_.journalSync)) {}

Workspace::~Workspace() {
    // Cleared first so it never points at a destroyed area.
    current_ = nullptr;
    areas_.clear();  // each Table closes itself
}

void Workspace::create(const std::string& path, const std::vector<FieldDef>& fields) {
    Table::create(path, fields, options_);
}

WorkArea& Workspace::use(const std::string& path, std::string_view alias, bool shared,
                         bool readOnly) {
    std::string wanted = rt::upper(rt::trim(alias));
    // A given alias is checked before the open, so a duplicate costs no file open. An empty alias
    // is left for Table::open to choose, and that chosen alias is checked below; if it raises, the
    // opened table is released with its unique_ptr.
    if (!wanted.empty() && find(wanted))
        raiseDb(rt::GenCode::DupAlias, "DBUSEAREA", "alias " + wanted + " is already in use", path);
    auto table = Table::open(path, wanted, shared, readOnly, options_, state_);
    if (find(table->alias()))
        raiseDb(rt::GenCode::DupAlias, "DBUSEAREA",
                "alias " + table->alias() + " is already in use", path);
    areas_.push_back(std::unique_ptr<WorkArea>(new WorkArea(std::move(table))));
    current_ = areas_.back().get();
    return *current_;
}

bool Workspace::close(std::string_view alias) {
    WorkArea* area = find(alias);
    if (!area) return false;
    if (current_ == area) current_ = nullptr;
    auto it =
        std::find_if(areas_.begin(), areas_.end(), [&](const auto& a) { return a.get() == area; });
    // The area leaves the list before its table closes, so a raising close still leaves it gone.
    // The local unique_ptr destroys it on return or unwind.
    std::unique_ptr<WorkArea> closing = std::move(*it);
    areas_.erase(it);
    closing->table().close();  // raises a failed final commit; the locks are released anyway
    return true;
}

void Workspace::closeCurrent() {
    if (current_) close(current_->alias());
}

// Closes from the back. A close that raises stops the loop, and the areas before it stay open.
void Workspace::closeAll() {
    while (!areas_.empty()) close(areas_.back()->alias());
}

void Workspace::setNoticeSink(NoticeSink sink) {
    state_->setNoticeSink(std::move(sink));
}

std::optional<std::string> Workspace::damaged(const std::string& tablePath) const {
    return state_->damaged(tablePath);
}

bool Workspace::select(std::string_view alias) {
    WorkArea* area = find(alias);
    if (!area) return false;
    current_ = area;
    return true;
}

WorkArea& Workspace::currentOr(const char* operation) {
    // No file is named because no table is selected.
    if (!current_) raiseDb(rt::GenCode::NoTable, operation, "no work area selected", {});
    return *current_;
}

WorkArea* Workspace::find(std::string_view alias) {
    std::string wanted = rt::upper(rt::trim(alias));
    for (auto& a : areas_)
        if (a->alias() == wanted) return a.get();
    return nullptr;
}

std::vector<std::string> Workspace::aliases() const {
    std::vector<std::string> names;
    for (const auto& a : areas_) names.push_back(a->alias());
    return names;
}

WorkArea& Workspace::selectOrRaise(std::string_view alias) {
    WorkArea* area = find(alias);
    if (!area)
        raiseDb(rt::GenCode::NoAlias, "DBSELECTAREA",
                "alias " + std::string(alias) + " is not open", {});
    // Unlike select, which returns false, a missing alias raises NoAlias here.
    current_ = area;
    return *area;
}

bool Workspace::stillOpen(const WorkArea* area) const {
    // Compares pointers only, so a caller can test a saved WorkArea pointer before using it.
    return std::any_of(areas_.begin(), areas_.end(),
                       [&](const auto& a) { return a.get() == area; });
}

}  // namespace zv::engine
