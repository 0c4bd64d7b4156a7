#include "import/damage_guard.h"

#include <filesystem>
#include <optional>

#include "import/engine/table.h"
#include "import/functions.h"
#include "import/import_cycle.h"
#include "import/table_health.h"
#include "import/verifier.h"
#include "platform/path_lookup.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::import {

namespace fs = std::filesystem;

namespace {
constexpr uint16_t kError = 3;

// Damage of one open cycle table, or nothing when it may be written.
std::optional<Damage> damageOfOpenTable(const std::string& file, engine::Table& table) {
    if (!table.damage().empty())  // found again on every open: not kept in the register
        return Damage{file, "", table.damage(), fileStateOf(table.path())};
    const Damage* known = tableHealth().find(file);
    if (!known) return std::nullopt;
    const FileState now = fileStateOf(table.path());
    if (known->seen == now) return *known;
    // Changed since the damage was seen, perhaps rebuilt: look again before writing.
    engine::TableCheck check(table.path());
    if (checkNow(check) == engine::TableCheck::State::Unsettled) return *known;
    std::optional<Damage> found = damageOf(check, now);
    if (found) {
        found->table = file;
        tableHealth().markDamaged(*found);
    } else {
        tableHealth().markSound(file);
    }
    return found;
}

// The register entry for a corrupt page met by the cycle in `fileName` (the table or its index).
Damage damageOfError(const rt::ErrorRecord& error) {
    const fs::path file(error.fileName);
    const std::string table = rt::upper(file.stem().string()) + ".KVX";
    std::string folder = file.parent_path().string();
    if (!folder.empty()) folder += '/';
    const std::string path = platform::findFileNoCase(folder, table);
    if (!path.empty()) {
        const FileState state = fileStateOf(path);
        engine::TableCheck check(path);
        checkNow(check);
        if (std::optional<Damage> found = damageOf(check, state)) {
            found->table = table;
            return *found;
        }
        return Damage{table, "", error.description, state};
    }
    return Damage{table, "", error.description, {}};
}
}  // namespace

bool refuseDamagedTables(http::WindowLink& window) {
    bool sound = true;
    for (const std::string& file : writtenTables()) {
        engine::WorkArea* area = workspace().find(fs::path(file).stem().string());
        if (!area) continue;
        if (std::optional<Damage> damage = damageOfOpenTable(file, area->table())) {
            window.ADDINFO(kError, damageLine(*damage), true);
            sound = false;
        }
    }
    return sound;
}

void runGuardedCycle(http::GLOBALVARIABLE& context, http::WindowLink& window) {
    verifier().beforeCycle(context.CLOKASISTDB, window);
    try {
        runImportCycle(context, window);
    } catch (const rt::RuntimeError& e) {
        if (e.record().genCode != rt::GenCode::Corruption) throw;
        // The cycle's tables are closed by now; nothing after the damaged read was written and
        // nothing was acknowledged.
        const Damage damage = damageOfError(e.record());
        tableHealth().markDamaged(damage);
        window.ADDINFO(kError, damageLine(damage), true);
    }
    verifier().afterCycle();
}

}  // namespace zv::import
