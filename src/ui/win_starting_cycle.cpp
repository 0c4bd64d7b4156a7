// The main window's import cycle: the running flag around one cycle of the import layer, which
// refuses to write into damaged tables.
#include "import/damage_guard.h"
#include "runtime/call_level.h"
#include "ui/win_starting.h"

namespace zv::ui {

namespace {
// Holds a flag set for its lifetime, also when the cycle ends by an exception.
class FlagHeld {
  public:
    explicit FlagHeld(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagHeld() { flag_ = false; }
    FlagHeld(const FlagHeld&) = delete;
    FlagHeld& operator=(const FlagHeld&) = delete;

  private:
    bool& flag_;
};
}  // namespace

void WINSTARTING::BUTTONSTARTEX() {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONSTARTEX");
    if (importRunning) return;
    FlagHeld running(importRunning);
    import::runGuardedCycle(context_, *this);
}

}  // namespace zv::ui
