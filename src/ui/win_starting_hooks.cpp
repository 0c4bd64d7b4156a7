// The points where the settings table and the import schedule join the main window's
// construction and its events.
#include "runtime/convert.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace zv::ui {

void WINSTARTING::readSettingsTable() {
    const StoredSettings stored = readSettings();
    locationStored_ = !stored.location.empty();
    gui_.setText(ctl::LOKASISTDB, stored.location);
    gui_.setText(ctl::IMPORTSETIAP, std::to_string(stored.interval));
    context_.CLOKASISTDB = LOKASIDATASTDB(/*quiet=*/true);
}

void WINSTARTING::startAutomatically() {
    BUTTONSTART(false);
}

void WINSTARTING::scheduleTick() {
    // A tick during a cycle is dropped; missed ticks are not made up.
    if (!importRunning) BUTTONSTARTEX();
}

}  // namespace zv::ui
