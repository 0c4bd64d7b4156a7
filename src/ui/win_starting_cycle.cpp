// The main window's import cycle: the running flag and the busy state around one cycle of the
// import layer (which refuses to write into damaged tables), and its progress.
#include "import/damage_guard.h"
#include "runtime/call_level.h"
#include "runtime/convert.h"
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
    {
        FlagHeld running(importRunning);
        cycleLastLine_.clear();
        cycleErrorLine_ = false;
        gui_.setBusy(true);
        showTrayState(trayIcon_, "Importing ...");
        import::runGuardedCycle(context_, *this);
    }
    gui_.setBusy(false);
    // The tray shows how this cycle ended; a cycle without an error line clears an earlier
    // error state, whether or not its lines went to the tray.
    const std::string stamp = rt::dateToText(rt::Date::today()) + " " + rt::timeNow();
    showTrayState(cycleErrorLine_ ? "STATE_ICON2" : "APP_ICON",
                  "Last import " + stamp + ": " + cycleLastLine_);
}

void WINSTARTING::orderProgress(uint32_t n, uint32_t total) {
    const Clock::time_point now = Clock::now();
    if (now - lastPump_ >= kPumpInterval) processWaitingEvents();
    if (total <= kProgressFrom) return;
    const std::string progress =
        "Importing " + std::to_string(n) + " of " + std::to_string(total);
    if (n % kProgressStep == 0) gui_.statusLine(progress);
    // The tip changes at most twice a second: it is read by a person, and costs a call each.
    if (n == 1 || n == total || now - lastProgress_ >= std::chrono::milliseconds(500)) {
        lastProgress_ = now;
        showTrayState(trayIcon_, progress);
    }
}

}  // namespace zv::ui
