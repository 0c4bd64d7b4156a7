#pragma once
// The damage register: what is known to be wrong with the tables the import cycle writes.
//
// Damage is found in three places: the open of a table (a header count that the file size
// contradicts), the idle-time verifier (verifier.h, the same per-tag check as kvxcheck), and a
// page that fails its own sanity while a cycle reads it. A table known damaged is not written
// until it is checked again and found sound. The register notes the state of the table's files
// when the damage was seen; once that state moves (the index's change counter, a file's size or
// the header's record count: what a reindex in the package changes), the next cycle checks the
// table again before it decides.
//
// Used on the GUI thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/engine/table_check.h"

namespace zv::import {

// File names of the tables a cycle writes, in its opening order.
const std::vector<std::string>& writtenTables();

// What changes when another program writes a table or rebuilds its index.
struct FileState {
    uint64_t tableSize = 0;
    uint32_t headerCount = 0;
    uint64_t indexSize = 0;
    uint32_t indexCounter = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
// The state of a table's files now; a file that cannot be read counts as empty.
FileState fileStateOf(const std::string& tablePath);

struct Damage {
    std::string table;  // file name, as in writtenTables()
    std::string tag;    // "" when the table or its index as a whole is damaged
    std::string what;
    FileState seen;  // the files when the damage was found
};

// The error line for a damaged table: the table, the tag, what is wrong, and the advice.
std::string damageLine(const Damage& damage);

// The first failing tag of a finished check, as damage; nullopt when every tag is sound.
// A check that could not read the table at all gives damage of the whole table.
std::optional<Damage> damageOf(const engine::TableCheck& check, const FileState& seen);

// Checks a table at once (slices back to back); what TableCheck ends in.
engine::TableCheck::State checkNow(engine::TableCheck& check);

class TableHealth {
  public:
    // The known damage of a table (file name, any case), or null.
    const Damage* find(const std::string& table) const;
    // Records damage; true when it is news (not the finding already known for that table).
    bool markDamaged(const Damage& damage);
    // Forgets a table's damage; true when it was known damaged.
    bool markSound(const std::string& table);
    void clear() { known_.clear(); }

  private:
    std::map<std::string, Damage> known_;  // by upper-case file name
};

// The program's register.
TableHealth& tableHealth();

}  // namespace zv::import
