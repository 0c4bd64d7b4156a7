#pragma once
// The dialog template "WinStarting": the main window's fourteen controls.
#include "ui/dialog_template.h"

namespace zv::ui {

// Control ids of "WinStarting", named as the controls (ctl::BUTTONHIDE is the button that
// WINSTARTING::BUTTONHIDE serves).
namespace ctl {
enum WinStartingControl : ControlId {
    FIXEDICON1 = 100,
    GROUPBOX1 = 101,
    INFOTEXT = 102,
    LOKASISTDBTEXT = 103,
    IMPORTSETIAPTEXT = 104,
    MINUTESTEXT = 105,
    LOKASISTDB = 106,
    BROWSELOKASISTDB = 107,
    IMPORTSETIAP = 108,
    BUTTONSTART = 109,
    BUTTONSTOP = 110,
    BUTTONHIDE = 111,
    BUTTONTUTUP = 112,
    LVINFO = 113,
};
}  // namespace ctl

const DialogTemplate& winStartingTemplate();

}  // namespace zv::ui
