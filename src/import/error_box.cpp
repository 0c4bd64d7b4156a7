/*
 * Sends an ownerless error box to the first target that exists: the installed handler, then the
 * context's main window, then standard error. The handler sits in a function-local static, so it
 * exists before anything installs one.
 */
#include "import/error_box.h"

#include <cstdio>
#include <utility>

#include "http/global_variable.h"

namespace zv::import {

namespace {
ErrorBoxHandler& handlerSlot() {
    static ErrorBoxHandler handler;
    return handler;
}
}  // namespace

void setErrorBoxHandler(ErrorBoxHandler handler) {
    handlerSlot() = std::move(handler);
}

void VOErrorBox(const std::string& text) {
    if (const ErrorBoxHandler& handler = handlerSlot()) return handler(text);
    if (http::GLOBALVARIABLE* context = http::GLOBALVARIABLE::instance();
        context && context->OWINSTARTING)
        return context->OWINSTARTING->errorBox(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace zv::import
