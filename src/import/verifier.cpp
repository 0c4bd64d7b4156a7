/*
 * Runs the Verifier's passes. work() fills a queue from writtenTables(), opens each table it finds
 * as a TableCheck and steps it for one slice budget. conclude() records the outcome in the damage
 * register and adds a window line only when the register reports a change. slice, runPass and
 * beforeCycle each call useFolder first, which drops the register and the queue when the folder
 * changes. reporting_ is set while lines are added and makes re-entrant calls return at once.
 */
#include "import/verifier.h"

#include "platform/path_lookup.h"

namespace zv::import {

namespace {
constexpr uint16_t kInfo = 1;
constexpr uint16_t kError = 3;

// Clears a flag when the scope ends, also by an exception.
struct Flag {
    bool& flag;
    // Set on construction and cleared in the destructor, so the flag falls back to false even when
    // ADDINFO throws.
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};
}  // namespace

void Verifier::useFolder(const std::string& folder) {
    if (folder == folder_) return;
    folder_ = folder;
    tableHealth().clear();  // what was found belongs to the tables of the old folder
    queue_.clear();
    current_.reset();
    // Marked due so the new folder gets a pass at the next call.
    due_ = true;
    passedOnce_ = false;
}

void Verifier::slice(const std::string& folder, http::WindowLink& window) {
    if (reporting_ || folder.empty()) return;
    useFolder(folder);
    work(window);
}

void Verifier::runPass(const std::string& folder, http::WindowLink& window) {
    if (reporting_ || folder.empty()) return;
    useFolder(folder);
    // A pass already under way is finished, not restarted.
    if (!passUnderWay()) due_ = true;
    do {
        work(window);
    } while (passUnderWay() && !reporting_);
}

void Verifier::beforeCycle(const std::string& folder, http::WindowLink& window) {
    if (folder.empty()) return;
    useFolder(folder);
    if (!passedOnce_) runPass(folder, window);
}

void Verifier::work(http::WindowLink& window) {
    // The queue is refilled only when nothing is left and a pass is due; otherwise an idle call
    // does nothing.
    if (!current_ && queue_.empty()) {
        if (!due_) return;
        due_ = false;
        queue_.assign(writtenTables().begin(), writtenTables().end());
    }
    std::string dir = folder_;
    // Either separator is accepted as the folder's ending.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    while (!current_ && !queue_.empty()) {
        currentName_ = queue_.front();
        queue_.pop_front();
        const std::string path = platform::findFileNoCase(dir, currentName_);
        // Tables not found are skipped; if none is found, the pass counts as finished at once
        // below.
        if (path.empty()) continue;  // the cycle reports a missing table itself
        currentSeen_ = fileStateOf(path);
        current_.emplace(path);
    }
    if (!current_) {
        ++passes_;
        passedOnce_ = true;
        return;
    }
    // While the check needs more time the same current_ is kept and continued by the next slice.
    if (current_->step(kSliceBudget) == engine::TableCheck::State::Running) return;
    conclude(window);
    if (queue_.empty()) {
        ++passes_;
        passedOnce_ = true;
    }
}

void Verifier::conclude(http::WindowLink& window) {
    records_ += current_->recordsChecked();
    busy_ += current_->busyTime();
    // Unsettled means the table was busy or kept changing, so no finding is recorded either way.
    const bool settled = current_->state() != engine::TableCheck::State::Unsettled;
    std::optional<Damage> damage;
    if (settled) damage = damageOf(*current_, currentSeen_);
    // Replaced by the queued name so lines and register keys use the writtenTables() spelling, not
    // the found path's case.
    if (damage) damage->table = currentName_;
    current_.reset();
    if (!settled) return;  // busy or changing: the next pass looks again
    // Everything is closed before lines are added: adding one lets waiting events run.
    Flag reporting(reporting_);
    if (damage) {
        // An error line appears only when markDamaged reports news, so a damage already known is
        // not reported again on every pass.
        if (tableHealth().markDamaged(*damage)) window.ADDINFO(kError, damageLine(*damage), true);
    } else if (tableHealth().markSound(currentName_)) {
        window.ADDINFO(
            kInfo,
            currentName_ + " was checked again and is sound: orders are written " + "into it again",
            false);
    }
}

Verifier& verifier() {
    static Verifier programVerifier;
    return programVerifier;
}

}  // namespace zv::import
