/*
 * Implements the damage register and its helpers. fileStateOf snapshots the sizes and counters of
 * a table and its index from a few header bytes. damageOf turns a finished TableCheck into the
 * first Damage found, and damageLine formats it. TableHealth keeps one Damage per table, keyed by
 * upper-case file name. tableHealth() and writtenTables() are function-local statics built on
 * first use.
 */
#include "import/table_health.h"

#include <filesystem>

#include "import/accounting_tables.h"
#include "import/engine/coding.h"
#include "import/engine/table_index.h"
#include "platform/file.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
namespace t = tables;

// Reads `n` bytes at `offset` and the size of a file opened shared; false when it cannot.
bool peek(const std::string& path, uint64_t offset, uint8_t* bytes, size_t n, uint64_t& size) {
    // An empty path is what the index lookup gives for no file; returning false leaves the
    // caller's fields at 0.
    if (path.empty()) return false;
    auto file = platform::File::open(path, platform::Access::ReadOnly, platform::Share::DenyNone);
    if (!file) return false;
    // The size is set before the read, so a file too short for the read still reports its size; a
    // size that cannot be had counts as 0.
    size = file->size().value_or(0);
    // Only a full read of n bytes counts; a short or failed read returns false.
    return file->readAt(offset, bytes, n) == static_cast<long long>(n);
}
}  // namespace

const std::vector<std::string>& writtenTables() {
    static const std::vector<std::string> names = {t::kontno::kFile, t::tablid::kFile,
                                                   t::salord::kFile, t::saloex::kFile};
    return names;
}

FileState fileStateOf(const std::string& tablePath) {
    FileState s;
    uint8_t b[4];
    // The record count is the little-endian 32-bit value at byte offset 4 of the table file.
    if (peek(tablePath, 4, b, sizeof b, s.tableSize)) s.headerCount = engine::coding::getLe32(b);
    // The change counter is the little-endian 32-bit value at byte offset 8 of the index file that
    // TableIndex::locate gives.
    if (peek(engine::TableIndex::locate(tablePath), 8, b, sizeof b, s.indexSize))
        s.indexCounter = engine::coding::getLe32(b);
    return s;
}

std::string damageLine(const Damage& d) {
    // A table "SALORD.DBF" gives "SALORD" for the reindex advice.
    const std::string base = std::filesystem::path(d.table).stem().string();
    return d.table + (d.tag.empty() ? "" : ", tag " + d.tag) + " is damaged: " + d.what +
           ". Reindex " + base + " in the accounting package; until then no order is written " +
           "into it !";
}

std::optional<Damage> damageOf(const engine::TableCheck& check, const FileState& seen) {
    const std::string table = std::filesystem::path(check.path()).filename().string();
    if (check.state() == engine::TableCheck::State::Damaged)
        return Damage{table, "", check.problem(), seen};
    for (const engine::TagReport& r : check.reports()) {
        if (r.ok) continue;
        // Only the first problem is quoted: three problems give "<first> (and 2 more problems)".
        std::string what = r.problems.empty() ? "the check failed" : r.problems.front();
        if (r.problems.size() > 1)
            what += " (and " + std::to_string(r.problems.size() - 1) + " more problems)";
        return Damage{table, r.tag, what, seen};
    }
    return std::nullopt;
}

engine::TableCheck::State checkNow(engine::TableCheck& check) {
    // Steps in one-second slices until the check is no longer Running, blocking the caller the
    // whole time.
    while (check.step(std::chrono::seconds(1)) == engine::TableCheck::State::Running) {
    }
    return check.state();
}

const Damage* TableHealth::find(const std::string& table) const {
    auto it = known_.find(rt::upper(table));
    return it == known_.end() ? nullptr : &it->second;
}

bool TableHealth::markDamaged(const Damage& damage) {
    Damage& slot = known_[rt::upper(damage.table)];
    // A fresh slot has an empty table name, so an unknown table is news. A changed tag or text is
    // news too. The slot is overwritten in every case, so the newest file snapshot is kept.
    const bool news = slot.table.empty() || slot.tag != damage.tag || slot.what != damage.what;
    slot = damage;
    return news;
}

bool TableHealth::markSound(const std::string& table) {
    return known_.erase(rt::upper(table)) > 0;
}

TableHealth& tableHealth() {
    static TableHealth programRegister;
    return programRegister;
}

}  // namespace zv::import
