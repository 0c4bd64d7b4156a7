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
    // Shorter than the data folder's own "ST_DB" and separator: no root. "/ST_DB/" has "/".
    if (CLOKASISTDB.size() < 6) return {};
    return CLOKASISTDB.substr(0, CLOKASISTDB.size() - 6);
}

}  // namespace zv::http
