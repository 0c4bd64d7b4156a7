#pragma once
// The system's two box helpers over the GUI seam.
#include <string>

#include "ui/gui.h"

namespace zv::ui {

// Title of every question box.
inline constexpr const char* kQuestionTitle = "VU-Voda Export";

// A modal error box with the library's default error caption; returns when it is closed.
void VOErrorBox(Gui& gui, Owner owner, const std::string& text);

// A question box titled "VU-Voda Export" with the question icon. defaultButton 2 or 3 makes
// that button the default (3 only when the set has more than one button); otherwise the first.
// Without owner the box is modal for the whole program. Returns the pressed button.
Answer questionBox(Gui& gui, Owner owner, const std::string& text, Buttons buttons,
                   int defaultButton);

}  // namespace zv::ui
