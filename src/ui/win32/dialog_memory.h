#pragma once
// The main window's dialog template as the bytes of an in-memory dialog resource (DLGTEMPLATE
// with DS_SETFONT and its DWORD-aligned DLGITEMTEMPLATEs), positions in dialog units as the
// template gives them, so the system scales them with the dialog font.
#include <cstdint>
#include <vector>

#include "ui/dialog_template.h"

namespace zv::ui::win32 {

// The template's bytes, WORD-aligned storage (what CreateDialogIndirectParam needs). The window
// is created hidden; icon controls name their icon resource.
std::vector<uint16_t> dialogResource(const DialogTemplate& dialog);

}  // namespace zv::ui::win32
