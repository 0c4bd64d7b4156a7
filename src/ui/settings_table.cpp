#include "ui/settings_table.h"

#include <vector>

#include "import/functions.h"
#include "platform/file_system.h"
#include "runtime/call_level.h"
#include "runtime/convert.h"

namespace zv::ui {

namespace {
std::string& chosenFolder() {
    static std::string folder;
    return folder;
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
    if (!platform::IsFilePresent(path)) {
        ws.create(path, {{"AKTIF", 'C', 80, 0}, {"STDB", 'C', 200, 0}, {"IMPORT", 'N', 3, 0}});
    }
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

bool saveSettings(const std::string& location, int interval) {
    if (!OpenSettingsTable(/*lock=*/true)) return false;
    engine::WorkArea& area = settingsArea();
    area.fieldPut(area.fieldPos("STDB"), rt::Value::text(location));
    area.fieldPut(area.fieldPos("IMPORT"), rt::Value::integer(interval));
    area.commit();
    CloseSettingsTable();
    return true;
}

}  // namespace zv::ui
