/*
 * Forwards error and question boxes to the Gui and fixes the question box's title and icon.
 */
#include "ui/message_boxes.h"

namespace zv::ui {

void VOErrorBox(Gui& gui, Owner owner, const std::string& text) {
    gui.errorBox(owner, text);
}

Answer questionBox(Gui& gui, Owner owner, const std::string& text, Buttons buttons,
                   int defaultButton) {
    int def = 1;
    if (defaultButton == 2) def = 2;
    // Keeps 3 unless the set is Ok alone; any other value becomes 1.
    if (defaultButton == 3 && buttons != Buttons::Ok) def = 3;
    return gui.messageBox(owner, text, kQuestionTitle, buttons, MessageIcon::Question, def);
}

}  // namespace zv::ui
