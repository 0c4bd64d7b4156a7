// cycle_once <ST_DB folder>: one import cycle as the program runs it after Start (the database
// checks load the package settings, then the cycle), its information lines on standard output
// as "<image> <text>". For crash points (ZV_CRASH_AT_WRITE) and other runs in a process of its
// own. Exit status 0 after the cycle, 2 when the checks refused the database.
#include <cstdio>
#include <string>

#include "http/global_variable.h"
#include "http/window_link.h"
#include "import/database_checks.h"
#include "import/functions.h"
#include "import/import_cycle.h"

namespace {
class PrintedLines : public zv::http::WindowLink {
  public:
    bool ADDINFO(uint16_t image, const std::string& text, bool) override {
        std::printf("%u %s\n", image, text.c_str());
        std::fflush(stdout);
        return true;
    }
    void errorBox(const std::string& text) override { ADDINFO(3, "box: " + text, false); }
    void processWaitingEvents() override {}
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cycle_once <ST_DB folder>\n");
        return 64;
    }
    zv::http::GLOBALVARIABLE context;
    zv::http::GLOBALVARIABLE::setInstance(&context);
    PrintedLines window;
    context.OWINSTARTING = &window;
    context.CLOKASISTDB = argv[1];
    if (!zv::import::checkAccountingDatabase(context, window)) return 2;
    zv::import::runImportCycle(context, window);
    zv::import::workspace().closeAll();
    return 0;
}
