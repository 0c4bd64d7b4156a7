// The points where the settings table, the data location and the import schedule join the main
// window. Each is empty until that work lands; its contract is stated in win_starting.h.
#include "ui/win_starting.h"

namespace zv::ui {

void WINSTARTING::readSettingsTable() {}

void WINSTARTING::startAutomatically() {}

void WINSTARTING::scheduleTick() {}

void WINSTARTING::NEEDSHAREDCLOSE() {}

}  // namespace zv::ui
