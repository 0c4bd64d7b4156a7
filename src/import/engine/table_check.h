#pragma once
// The check of one table's structural index against its records, shared by kvxcheck and the
// program's idle-time verifier.
//
// Per tag it verifies the tree (levels, sibling links, parent keys, key order: the index layer's
// structural check), that the key count equals the number of records meeting the FOR
// condition, and that every such record's key is found in the tag pointing at that record. A
// header record count that the file size contradicts is a problem of every tag. A tag whose
// expressions we cannot evaluate cannot be verified and counts as failed.
//
// TableCheck does the same work in steps. Each step opens the table shared and read-only,
// works under the index reader lock for about its time budget and closes everything again, so
// nothing is held between steps (the owning program can still reindex). Another program may
// write between steps: a tag whose change counter moved is checked again from its start, and a
// record whose key is missing is looked at once more in the next step before it counts, since
// its writer may be between the record and its keys.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::engine {

namespace cdx {
class TreeCheck;
}

struct TagReport {
    std::string table;  // file name, e.g. "S_SALORD.KVX"
    std::string tag;
    bool ok = false;
    uint64_t keys = 0;      // keys in the tag
    uint64_t expected = 0;  // records meeting the FOR condition
    int depth = 0;
    // False when the tree itself is broken (links, parent keys, order): the tag is unusable,
    // not just missing or holding a key.
    bool structureOk = true;
    std::vector<std::string> problems;

    std::string line() const;  // one line for the console
};

// Checks one table (its structural index) in one go under one reader lock; tables without an
// index give no reports. Engine errors (a table that does not open) propagate as
// rt::RuntimeError.
std::vector<TagReport> checkTable(const std::string& tablePath);
// Checks every "*.KVX" table of `folder` (case-insensitive extension), in name order; when
// `onlyTable` is given, only that table (base name or file name, case-insensitive).
std::vector<TagReport> checkFolder(const std::string& folder, const std::string& onlyTable = {});

class TableCheck {
  public:
    enum class State {
        Running,    // more steps needed
        Done,       // reports() holds every tag (none for a table without index)
        Damaged,    // the table or its index could not be read at all: problem() says why
        Unsettled,  // busy (opened exclusively elsewhere) or changing too fast to finish
    };

    explicit TableCheck(std::string tablePath);
    ~TableCheck();
    TableCheck(TableCheck&&) noexcept;

    // Works for about `budget` (at least one unit of work) and returns the state after it.
    State step(std::chrono::microseconds budget);
    State state() const { return state_; }
    const std::vector<TagReport>& reports() const { return reports_; }
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return path_; }
    // Records looked up so far, and time spent in steps.
    uint64_t recordsChecked() const { return recordsChecked_; }
    std::chrono::microseconds busyTime() const { return busy_; }

  private:
    friend std::vector<TagReport> checkTable(const std::string& tablePath);
    enum class Phase { Structure, Records };
    State run(std::chrono::steady_clock::time_point deadline, bool whole);

    std::string path_;
    std::string name_;
    State state_ = State::Running;
    std::string problem_;
    std::vector<TagReport> reports_;

    int tag_ = 0;
    int tagCount_ = -1;
    Phase phase_ = Phase::Structure;
    TagReport current_;
    std::unique_ptr<cdx::TreeCheck> tree_;  // the current tag's tree walk, while it lasts
    uint32_t counter_ = 0;                  // index change counter when the current tag was started
    uint32_t nextRecno_ = 1;
    std::vector<uint32_t> suspects_;  // records whose key was missing in the previous step
    int restarts_ = 0;
    int refusals_ = 0;

    uint64_t recordsChecked_ = 0;
    std::chrono::microseconds busy_{0};
};

}  // namespace zv::engine
