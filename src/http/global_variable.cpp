#include "http/global_variable.h"

namespace zv::http {

namespace {
GLOBALVARIABLE* g_context = nullptr;
}

GLOBALVARIABLE::GLOBALVARIABLE() {
    OGLOBALIMAGELIST.icons = {"ICON_BOOK", "ICON_CONFIRM", "ICON_CANCEL"};
}

GLOBALVARIABLE* GLOBALVARIABLE::instance() {
    return g_context;
}
void GLOBALVARIABLE::setInstance(GLOBALVARIABLE* context) {
    g_context = context;
}

std::string GLOBALVARIABLE::LOKASIROOTKVAKUN() const {
    if (CLOKASISTDB.size() <= 7) return {};
    return CLOKASISTDB.substr(0, CLOKASISTDB.size() - 6);
}

}  // namespace zv::http
