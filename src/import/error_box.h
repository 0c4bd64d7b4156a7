#pragma once
// VOErrorBox without an owner window, for the layers below the user interface.
//
// The user interface installs the box it shows (modal, default error caption) at start-up. Until
// then, or in programs without a GUI, the box goes to the main window of the application context
// when there is one, else to standard error. GUI thread only.
#include <functional>
#include <string>

namespace zv::import {

using ErrorBoxHandler = std::function<void(const std::string& text)>;

// Replaces the handler; an empty function restores the fallback described above.
void setErrorBoxHandler(ErrorBoxHandler handler);
// Shows `text` in an error box without owner; returns when the box is closed.
void VOErrorBox(const std::string& text);

}  // namespace zv::import
