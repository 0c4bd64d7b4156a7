/*
 * Checks one table's index tags against its records, either in one go (checkTable) or in
 * time-boxed steps (TableCheck::step), and collects a TagReport per tag. Each run opens the table
 * shared and read-only and takes the index reader lock. It then resumes from the members that
 * survive between steps: tag, phase, tree walk, next record number and suspects. Per tag, the
 * Structure phase walks the tree in page chunks, and the Records phase reads records in chunks and
 * looks up each key. checkFolder gathers the .KVX files of a folder and runs checkTable on each.
 */
#include "import/engine/table_check.h"

#include <algorithm>
#include <filesystem>

#include "import/engine/cdx_check.h"
#include "import/engine/record_view.h"
#include "import/engine/table.h"
#include "import/engine/workspace.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::engine {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// Records looked up, and index pages walked, between two looks at the clock.
constexpr uint32_t kRecordChunk = 64;
constexpr uint32_t kPageChunk = 16;
// A tag restarted this often in one pass (its index keeps changing) is left for the next pass.
constexpr int kMaxRestarts = 20;
// Steps in a row that could not open the table before the check gives up for now.
constexpr int kMaxRefusals = 3;

// Errors that say the table could not be had just now, not that its bytes are wrong.
bool transient(rt::GenCode code) {
    switch (code) {
        case rt::GenCode::Open:
        case rt::GenCode::Shared:
        case rt::GenCode::Lock:
        case rt::GenCode::Read:
        case rt::GenCode::NoTable:
        case rt::GenCode::DupAlias:
            return true;
        default:
            return false;
    }
}

std::string keyMissing(uint32_t recno) {
    return "record " + std::to_string(recno) + ": its key is not in the tag";
}
}  // namespace

// At most five problems are spelled out; with 8 problems the line lists the first five and ends
// with "; ... 3 more".
std::string TagReport::line() const {
    std::string s = table + " " + tag + ": " + (ok ? "OK" : "FAILED") + ", " +
                    std::to_string(keys) + " keys, " + std::to_string(expected) +
                    " records meet the condition, depth " + std::to_string(depth);
    for (size_t i = 0; i < problems.size() && i < 5; ++i) s += "; " + problems[i];
    if (problems.size() > 5) s += "; ... " + std::to_string(problems.size() - 5) + " more";
    return s;
}

TableCheck::TableCheck(std::string tablePath)
    : path_(std::move(tablePath)), name_(fs::path(path_).filename().string()) {}
TableCheck::~TableCheck() = default;
TableCheck::TableCheck(TableCheck&&) noexcept = default;

// Once the state has left Running, further calls do nothing. A non-transient error makes the check
// Damaged at once. A transient one leaves it Running so the next step retries, until kMaxRefusals
// (3) failed steps in a row give Unsettled. Any step that runs through resets that count. Time
// spent is added to busy_ even when the step fails.
TableCheck::State TableCheck::step(std::chrono::microseconds budget) {
    if (state_ != State::Running) return state_;
    const auto start = Clock::now();
    try {
        run(start + budget, /*whole=*/false);
        refusals_ = 0;
    } catch (const rt::RuntimeError& e) {
        if (!transient(e.record().genCode)) {
            state_ = State::Damaged;
            problem_ = e.record().description;
        } else if (++refusals_ >= kMaxRefusals) {
            state_ = State::Unsettled;
            problem_ = e.record().description;
        }
    }
    busy_ += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return state_;
}

TableCheck::State TableCheck::run(Clock::time_point deadline, bool whole) {
    // The workspace is local, so the table, index and lock are all closed when run returns;
    // nothing stays open between steps.
    Workspace ws;
    WorkArea& area = ws.use(path_, "TABLECHECK", /*shared=*/true, /*readOnly=*/true);
    Table& table = area.table();
    TableIndex* index = table.index();
    if (!index) {
        if (table.damage().empty()) return state_ = State::Done;
        problem_ = table.damage();
        return state_ = State::Damaged;
    }
    // tagCount_ starts at -1, so the first run always lands here; a later change in the count
    // throws away every report gathered so far and restarts at tag 0.
    if (tagCount_ != index->tagCount()) {  // first step, or the tag list changed meanwhile
        tagCount_ = index->tagCount();
        reports_.clear();
        tag_ = 0;
        phase_ = Phase::Structure;
        tree_.reset();
    }
    IndexLock guard = index->lock(IndexLock::Mode::Read, "KVXCHECK");
    // Read once per run, so within one run it always equals counter_; only changes made between
    // steps can trigger a restart.
    const uint32_t counter = index->cdx().changeCounter();
    const uint32_t count = table.recCount();
    std::vector<uint8_t> record;
    std::vector<uint32_t> pending;  // suspects found in this step, looked at again in the next

    // True when record `recno` has its key in tag `t`, or lies outside the tag.
    auto keyFound = [&](int t, uint32_t recno, bool& inTag) {
        table.readRecord(recno, record, "KVXCHECK");
        RecordView view(table.header().fields, record.data(), recno, table.oem());
        auto key = index->keyOf(t, view);
        inTag = key.has_value();
        if (!key) return true;
        CdxCursor c = index->cdx().lowerBound(t, *key, recno);
        return c.valid && c.recno == recno && c.key == *key;
    };
    // The count mismatch is only reported for evaluable tags. Clearing pending and suspects_ keeps
    // one tag's suspects from being checked against the next tag.
    auto finishTag = [&] {
        if (index->tagProblem(tag_).empty() && current_.expected != current_.keys)
            current_.problems.push_back("tag holds " + std::to_string(current_.keys) + " keys, " +
                                        std::to_string(current_.expected) +
                                        " records meet its condition");
        current_.ok = current_.problems.empty();
        reports_.push_back(std::move(current_));
        current_ = {};
        ++tag_;
        phase_ = Phase::Structure;
        tree_.reset();
        suspects_.clear();
        pending.clear();
        restarts_ = 0;
    };

    // The first iteration always runs, so even a spent budget makes progress; whole mode ignores
    // the deadline.
    for (bool first = true; whole || first || Clock::now() < deadline; first = false) {
        if (tag_ >= tagCount_) return state_ = State::Done;
        try {
            const bool started = phase_ == Phase::Records || tree_;
            // A tag is restarted from its tree walk with a fresh report. restarts_ is only reset
            // in finishTag, so more than kMaxRestarts (20) restarts across steps end the check as
            // Unsettled.
            if (started && counter != counter_) {  // another program changed the index meanwhile
                if (++restarts_ > kMaxRestarts) return state_ = State::Unsettled;
                phase_ = Phase::Structure;
                tree_.reset();
                continue;
            }
            if (phase_ == Phase::Structure) {
                if (!tree_) {
                    current_ = {};
                    current_.table = name_;
                    current_.tag = index->tag(tag_).name;
                    tree_ = index->cdx().beginCheck(tag_);
                    counter_ = counter;
                }
                // False while pages remain; continue goes back to the deadline test. Whole mode
                // walks the entire tree in one call.
                if (!index->cdx().advanceCheck(tag_, *tree_, whole ? 0xFFFFFFFFu : kPageChunk))
                    continue;
                CdxCheckResult structure = tree_->result();
                tree_.reset();
                current_.keys = structure.keyCount;
                current_.depth = structure.depth;
                current_.structureOk = structure.problems.empty();
                current_.problems = std::move(structure.problems);
                if (!table.damage().empty())
                    current_.problems.push_back("table header: " + table.damage());
                nextRecno_ = 1;
                suspects_.clear();
                // A tag that cannot be evaluated skips the Records phase and is reported as
                // failed.
                if (!index->tagProblem(tag_).empty()) {
                    current_.problems.push_back("not verifiable: " + index->tagProblem(tag_));
                    finishTag();
                    continue;
                }
                phase_ = Phase::Records;
                continue;
            }
            bool inTag = false;
            // Suspects were already counted in expected when first seen. A record still missing
            // now is reported; one beyond the current count, found, or now outside the tag is
            // dropped.
            for (uint32_t recno : suspects_) {
                ++recordsChecked_;
                if (recno <= count && !keyFound(tag_, recno, inTag) && inTag)
                    current_.problems.push_back(keyMissing(recno));
            }
            suspects_.clear();
            for (uint32_t k = 0; k < kRecordChunk && nextRecno_ <= count; ++k, ++nextRecno_) {
                ++recordsChecked_;
                if (keyFound(tag_, nextRecno_, inTag)) {
                    if (inTag) ++current_.expected;
                    continue;
                }
                // keyFound returns false only when the record has a key, so the record is in the
                // tag.
                ++current_.expected;
                if (whole)
                    current_.problems.push_back(keyMissing(nextRecno_));
                else
                    pending.push_back(nextRecno_);
            }
            // With new suspects the step ends early, giving a writer time to add the keys. The
            // next step rechecks them first, and the tag finishes once no record is pending.
            if (nextRecno_ > count && pending.empty()) finishTag();
            if (!pending.empty()) break;  // look at them again after a pause
        } catch (const rt::RuntimeError& e) {
            // A page that cannot be read is this tag's problem; the other tags still count.
            if (e.record().genCode != rt::GenCode::Corruption) throw;
            current_.problems.push_back(e.record().description);
            finishTag();
        }
    }
    // pending can only be non-empty after the break, so the other returns lose nothing.
    suspects_ = std::move(pending);
    return state_;
}

// A single whole run under one lock: the change counter cannot move, so no restart occurs. Engine
// errors from the run propagate.
std::vector<TagReport> checkTable(const std::string& tablePath) {
    TableCheck check(tablePath);
    check.run(Clock::time_point::max(), /*whole=*/true);
    return check.reports_;
}

std::vector<TagReport> checkFolder(const std::string& folder, const std::string& onlyTable) {
    std::vector<std::string> tables;
    std::string only = rt::upper(onlyTable);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        fs::path p = entry.path();
        if (rt::upper(p.extension().string()) != ".KVX") continue;
        std::string base = rt::upper(p.stem().string());
        // onlyTable matches either the upper-cased base name or the upper-cased file name.
        if (!only.empty() && only != base && only != rt::upper(p.filename().string())) continue;
        tables.push_back(p.string());
    }
    std::sort(tables.begin(), tables.end());
    std::vector<TagReport> all;
    for (const std::string& t : tables) {
        // An error from one table propagates and stops the remaining tables.
        auto reports = checkTable(t);
        all.insert(all.end(), reports.begin(), reports.end());
    }
    return all;
}

}  // namespace zv::engine
