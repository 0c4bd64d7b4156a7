// The data location of the main window: validation of what LOKASISTDB holds and the folder
// dialog that fills it.
#include "ui/data_location.h"
#include "ui/win_starting.h"

namespace zv::ui {

std::string WINSTARTING::LOKASIDATASTDB(bool quiet) {
    const LocationCheck check = checkDataLocation(gui_.text(ctl::LOKASISTDB));
    if (!check.message.empty() && !quiet) errorBox(check.message);
    return check.path;
}

void WINSTARTING::BROWSELOKASISTDB() {
    const std::optional<std::string> chosen =
        gui_.folderDialog("Select Location of VU-Voda Data:", gui_.text(ctl::LOKASISTDB));
    // A cancelled dialog keeps what the field held rather than wiping it.
    if (chosen) gui_.setText(ctl::LOKASISTDB, *chosen);
    gui_.setFocus(ctl::LOKASISTDB);
}

}  // namespace zv::ui
