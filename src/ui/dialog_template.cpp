/*
 * Finds a template's control by id, scanning in order; the first match wins.
 */
#include "ui/dialog_template.h"

namespace zv::ui {

const ControlTemplate* DialogTemplate::find(ControlId id) const {
    for (const ControlTemplate& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace zv::ui
