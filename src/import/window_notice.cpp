/*
 * Forwards info lines and event pumping to the main window held in the global context; each call
 * looks the window up again and does nothing when there is none.
 */
#include "import/window_notice.h"

#include "http/global_variable.h"

namespace zv::import::detail {

namespace {
http::WindowLink* mainWindow() {
    http::GLOBALVARIABLE* context = http::GLOBALVARIABLE::instance();
    return context ? context->OWINSTARTING : nullptr;
}
}  // namespace

void addInfo(uint16_t image, const std::string& text, bool toTray) {
    if (http::WindowLink* window = mainWindow()) window->ADDINFO(image, text, toTray);
}

void processWaitingEvents() {
    if (http::WindowLink* window = mainWindow()) window->processWaitingEvents();
}

}  // namespace zv::import::detail
