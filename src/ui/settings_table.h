#pragma once
// The settings table "VODOVIR.DAT": the data location and the import interval kept between
// runs, one record, in the program folder, opened under the alias "KVIMPORT" in the program's
// workspace. Open only for the moment of a read or a save.
//
// A table that cannot be created or opened raises the run-time error (the handler reports it
// and ends the process). GUI thread only.
#include <string>

namespace zv::ui {

inline constexpr const char* kSettingsFile = "VODOVIR.DAT";
inline constexpr const char* kSettingsAlias = "KVIMPORT";
inline constexpr int kDefaultInterval = 10;

// The folder that holds "VODOVIR.DAT": the program folder unless a tool or test chose another.
std::string settingsFolder();
void setSettingsFolder(std::string folder);

// Creates the table when it is missing, opens it shared, gives it its one record when it has
// none (STDB empty, IMPORT 10) and selects it. With `lock`, also locks that record; false
// (the table closed again) when another user holds it.
bool OpenSettingsTable(bool lock);
// Commits and closes "KVIMPORT"; nothing when it is not open.
void CloseSettingsTable();

struct StoredSettings {
    std::string location;  // STDB, trimmed
    int interval = 0;      // IMPORT
};

// Opens without lock, reads the record, closes.
StoredSettings readSettings();
enum class SaveResult {
    Saved,
    Locked,       // another user holds the record: nothing written
    NotStorable,  // the table would store the location changed: nothing written
};
// Opens with the record locked, writes STDB and IMPORT, closes.
SaveResult saveSettings(const std::string& location, int interval);
// The information line for a result other than Saved; empty for Saved.
std::string saveRefusal(SaveResult result, const std::string& location);

}  // namespace zv::ui
