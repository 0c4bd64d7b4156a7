#pragma once
// Workspace: the open work areas of a program, addressed by alias, with one selected.
//
// Operations that fail raise rt::RuntimeError (subsystem "DBFCDX"; operations "DBCREATE",
// "DBUSEAREA", "DBCLOSEAREA", "DBSELECTAREA"). Closing a work area commits it and releases
// every lock it holds; work areas on the same file never release each other's locks.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/table_types.h"
#include "import/engine/work_area.h"
#include "import/engine/workspace_state.h"

namespace zv::engine {

class Workspace {
  public:
    explicit Workspace(EngineOptions options = {});
    ~Workspace();  // closes every work area
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const EngineOptions& options() const { return options_; }

    // Where information notices of the engine go, one line each: an interrupted write of an
    // earlier run that was mended on opening, a change lost when a work area closed from a
    // destructor. Notices made before a sink is set are handed to it when it is.
    void setNoticeSink(NoticeSink sink);
    // Why writes to that table are refused for the rest of this Workspace's life (its index
    // was found not to match it), or nullopt.
    std::optional<std::string> damaged(const std::string& tablePath) const;

    // Creates an empty table (version 0x03, no index). An existing file is replaced.
    void create(const std::string& path, const std::vector<FieldDef>& fields);

    // Opens `path` in a new work area under `alias` (empty: the file's base name, upper case)
    // and selects it. The table's structural index (<base>.CDX, exact name first, then a
    // case-insensitive match in the folder) opens with it. Refusal raises.
    WorkArea& use(const std::string& path, std::string_view alias, bool shared, bool readOnly);

    // Closes the work area of that alias; false when there is none.
    bool close(std::string_view alias);
    void closeCurrent();
    void closeAll();

    // Selects the work area of that alias; false (selection unchanged) when there is none.
    bool select(std::string_view alias);
    WorkArea* current() { return current_; }
    // The selected work area; raises (NoTable, operation as given) when none is selected.
    WorkArea& currentOr(const char* operation);
    WorkArea* find(std::string_view alias);
    std::vector<std::string> aliases() const;

    // Runs f(work area) with `alias` selected and restores the previous selection afterwards,
    // also when f throws. A missing alias raises (NoAlias, "DBSELECTAREA").
    template <class F>
    decltype(auto) runIn(std::string_view alias, F&& f) {
        WorkArea* previous = current_;
        WorkArea& area = selectOrRaise(alias);
        struct Restore {
            Workspace* ws;
            WorkArea* prev;
            ~Restore() { ws->current_ = ws->stillOpen(prev) ? prev : nullptr; }
        } restore{this, previous};
        return f(area);
    }

  private:
    WorkArea& selectOrRaise(std::string_view alias);
    bool stillOpen(const WorkArea* area) const;
    EngineOptions options_;
    std::shared_ptr<WorkspaceState> state_;
    std::vector<std::unique_ptr<WorkArea>> areas_;
    WorkArea* current_ = nullptr;
};

}  // namespace zv::engine
