#pragma once
// The idle-time verifier: between import cycles it walks every tag of the tables the cycle
// writes with the same check as kvxcheck (engine/table_check.h), a slice at a time.
//
// Schedule. A pass is due when the verifier first sees a data folder and again after every
// cycle; the main window calls slice() from a short repeating timer of its own, never while a
// cycle runs. Each slice opens one table shared and read-only, works under the index reader lock
// for at most kSliceBudget, and closes it again, so a cycle that starts meanwhile waits for no
// lock of ours for longer than that, and the package can still open the table exclusively to
// reindex it. Before the first cycle for a data folder the whole pass runs at once
// (beforeCycle), so that a single run from a script is protected the same way.
//
// Findings go to the damage register (table_health.h). Damage not known before gets an error
// line and a tray balloon; a table known damaged that a pass finds sound again (the package
// rebuilt it) is cleared with an information line. A table that is busy or keeps changing is
// left as it was for the next pass.
//
// Used on the GUI thread only; a slice that arrives while another reports (adding a line lets
// waiting events run) returns at once.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "http/window_link.h"
#include "import/engine/table_check.h"
#include "import/table_health.h"

namespace zv::import {

// Period of the main window's verifier timer, and the work one slice may do.
inline constexpr uint32_t kVerifierSliceMs = 100;
inline constexpr std::chrono::microseconds kSliceBudget{2000};

class Verifier {
  public:
    // One slice of the current pass (starting one when it is due) for the tables in `folder`.
    void slice(const std::string& folder, http::WindowLink& window);
    // Finishes the current pass, or runs a whole one, now.
    void runPass(const std::string& folder, http::WindowLink& window);
    // Runs a whole pass when none has been finished for `folder` yet.
    void beforeCycle(const std::string& folder, http::WindowLink& window);
    // A cycle ended: a new pass is due.
    void afterCycle() { due_ = true; }
    bool passUnderWay() const { return current_.has_value() || !queue_.empty(); }

    // For the figures: passes finished, records looked up and time spent in slices.
    uint64_t passes() const { return passes_; }
    uint64_t recordsChecked() const { return records_; }
    std::chrono::microseconds busyTime() const { return busy_; }

  private:
    void useFolder(const std::string& folder);
    void work(http::WindowLink& window);
    void conclude(http::WindowLink& window);

    std::string folder_;
    bool due_ = true;
    bool reporting_ = false;
    bool passedOnce_ = false;
    std::deque<std::string> queue_;  // tables (file names) left in this pass
    std::optional<engine::TableCheck> current_;
    std::string currentName_;
    FileState currentSeen_;

    uint64_t passes_ = 0;
    uint64_t records_ = 0;
    std::chrono::microseconds busy_{0};
};

// The program's verifier.
Verifier& verifier();

}  // namespace zv::import
