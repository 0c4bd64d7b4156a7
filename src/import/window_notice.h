#pragma once
// Lines and waits that go to the main window of the application context, when there is one.
#include <cstdint>
#include <string>

namespace zv::import::detail {

// ADDINFO on the main window; nothing without a window.
void addInfo(uint16_t image, const std::string& text, bool toTray);
// Lets the main window process its waiting events; nothing without a window.
void processWaitingEvents();

}  // namespace zv::import::detail
