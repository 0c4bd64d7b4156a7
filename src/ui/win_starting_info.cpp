#include "ui/win_starting.h"

#include "runtime/convert.h"
#include "runtime/product.h"

namespace zv::ui {

namespace {
// Holds the info-line busy flag for one line; clears it however the line ends.
class BusyGuard {
  public:
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

  private:
    bool& flag_;
};
}  // namespace

bool WINSTARTING::ADDINFO(uint16_t image, const std::string& text, bool toTray) {
    gui_.processWaitingEvents();
    if (infoLineBusy) return true;
    BusyGuard busy(infoLineBusy);

    if (gui_.listRowCount(ctl::LVINFO) > kInfoRowLimit) gui_.listDeleteRow(ctl::LVINFO, 1);
    const bool error = image == 3;
    if (error && cycleLog_) cycleLog_(text);

    const std::string stamp = rt::dateToText(rt::Date::today()) + " " + rt::timeNow();
    gui_.listAppendRow(ctl::LVINFO, image, {stamp, text});
    gui_.listEnsureVisible(ctl::LVINFO, gui_.listRowCount(ctl::LVINFO));

    if (toTray) {
        const std::string caption = rt::productCaption();
        gui_.trayModify(kTrayIconId, error ? "STATE_ICON2" : "APP_ICON", caption);
        gui_.trayBalloon(kTrayIconId, caption, text, 30000,
                         error ? MessageIcon::Error : MessageIcon::Information);
    }
    return true;
}

}  // namespace zv::ui
