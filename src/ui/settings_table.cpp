#include "ui/settings_table.h"

#include <filesystem>
#include <random>
#include <vector>

#include "import/functions.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "runtime/call_level.h"
#include "runtime/convert.h"
#include "ui/data_location.h"

namespace zv::ui {

namespace {
std::string& chosenFolder() {
    static std::string folder;
    return folder;
}

// Offset and value of the table's code-page mark that says "Windows ANSI": text is stored as
// given, without the OEM conversion.
constexpr uint64_t kCodePageMarkOffset = 29;
constexpr uint8_t kAnsiCodePage = 0x03;

// Creates the table under a private name and links it into place, so that a second copy of
// the program starting at the same moment never replaces a table the first one already uses.
// The table is marked ANSI: the location is a path in the file system's own encoding, which the
// OEM conversion would change beyond repair.
void createSettingsTable(const std::string& path) {
    const std::string temp = path + "." + std::to_string(std::random_device{}()) + ".new";
    import::workspace().create(temp, {{"AKTIF", 'C', 80, 0},
                                      {"STDB", 'C', static_cast<uint16_t>(kLocationWidth), 0},
                                      {"IMPORT", 'N', 3, 0}});
    if (auto file = platform::File::open(temp, platform::Access::ReadWrite,
                                         platform::Share::Exclusive))
        file->writeAt(kCodePageMarkOffset, &kAnsiCodePage, 1);
    std::error_code ec;
    std::filesystem::create_hard_link(temp, path, ec);
    // Without hard links (some network file systems) a rename does, when nobody was first.
    if (ec && !std::filesystem::exists(path, ec)) std::filesystem::rename(temp, path, ec);
    std::filesystem::remove(temp, ec);
}

engine::WorkArea& settingsArea() {
    return import::workspace().currentOr("DBSELECTAREA");
}
}  // namespace

std::string settingsFolder() {
    return chosenFolder().empty() ? platform::programFolder() : chosenFolder();
}

void setSettingsFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    chosenFolder() = std::move(folder);
}

bool OpenSettingsTable(bool lock) {
    ZV_CALL_LEVEL("OPENSETTINGSTABLE");
    const std::string path = settingsFolder() + kSettingsFile;
    auto& ws = import::workspace();
    if (!platform::IsFilePresent(path)) createSettingsTable(path);
    engine::WorkArea& area = ws.use(path, kSettingsAlias, /*shared=*/true, /*readOnly=*/false);
    if (area.recCount() == 0) {
        // A second program may append at the same moment; whoever gets the append lock first
        // writes the record, and the other finds it on its next open.
        if (area.append(/*releaseLocks=*/false)) {
            area.fieldPut(area.fieldPos("AKTIF"), rt::Value::text(""));
            area.fieldPut(area.fieldPos("STDB"), rt::Value::text(""));
            area.fieldPut(area.fieldPos("IMPORT"), rt::Value::integer(kDefaultInterval));
            area.commit();
            area.unlockAll();
        }
    }
    area.goTop();
    if (lock && !area.rlock(area.recno())) {
        ws.close(kSettingsAlias);
        return false;
    }
    return true;
}

void CloseSettingsTable() {
    auto& ws = import::workspace();
    if (engine::WorkArea* area = ws.find(kSettingsAlias)) {
        area->commit();
        ws.close(kSettingsAlias);
    }
}

StoredSettings readSettings() {
    OpenSettingsTable(/*lock=*/false);
    engine::WorkArea& area = settingsArea();
    StoredSettings stored;
    const rt::Value location = area.fieldGet(area.fieldPos("STDB"));
    const rt::Value interval = area.fieldGet(area.fieldPos("IMPORT"));
    if (location.type() == rt::Type::Text) stored.location = rt::trim(location.asText());
    if (interval.isNumeric()) stored.interval = static_cast<int>(interval.asInt());
    CloseSettingsTable();
    return stored;
}

SaveResult saveSettings(const std::string& location, int interval) {
    if (!OpenSettingsTable(/*lock=*/true)) return SaveResult::Locked;
    engine::WorkArea& area = settingsArea();
    const int stdb = area.fieldPos("STDB");
    const rt::Value before = area.fieldGet(stdb);
    area.fieldPut(stdb, rt::Value::text(location));
    // A table of an older kind converts text to OEM, which some names do not survive: such a
    // location is not stored at all rather than stored changed.
    const rt::Value stored = area.fieldGet(stdb);
    if (stored.type() != rt::Type::Text || rt::trim(stored.asText()) != location) {
        area.fieldPut(stdb, before);
        CloseSettingsTable();
        return SaveResult::NotStorable;
    }
    area.fieldPut(area.fieldPos("IMPORT"), rt::Value::integer(interval));
    area.commit();
    CloseSettingsTable();
    return SaveResult::Saved;
}

std::string saveRefusal(SaveResult result, const std::string& location) {
    switch (result) {
        case SaveResult::Saved:
            return {};
        case SaveResult::Locked:
            return "Settings not saved: VODOVIR.DAT is locked by another user";
        case SaveResult::NotStorable:
            return "Settings not saved: VODOVIR.DAT cannot hold the location " + location +
                   " as it is spelled (delete VODOVIR.DAT to let the program create a new one)";
    }
    return {};
}

}  // namespace zv::ui
