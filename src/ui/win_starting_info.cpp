/*
 * Adds stamped lines to the main window's information list and keeps the tray icon's two-line tip
 * in step with the running cycle.
 */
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
    processWaitingEvents();
    // A call that arrives while another line is being added returns without adding its own line.
    if (infoLineBusy) return true;
    BusyGuard busy(infoLineBusy);

    // Above kInfoRowLimit, the row at index 1 is removed for each line added: with 201 rows, one
    // is deleted and one is appended, so the list stays at 201.
    if (gui_.listRowCount(ctl::LVINFO) > kInfoRowLimit) gui_.listDeleteRow(ctl::LVINFO, 1);
    const bool error = image == 3;
    if (error && cycleLog_) cycleLog_(text);
    if (importRunning) {
        cycleLastLine_ = text;
        cycleErrorLine_ = cycleErrorLine_ || error;
    }

    const std::string stamp = rt::dateToText(rt::Date::today()) + " " + rt::timeNow();
    gui_.listAppendRow(ctl::LVINFO, image, {stamp, text});
    gui_.listEnsureVisible(ctl::LVINFO, gui_.listRowCount(ctl::LVINFO));

    if (toTray) {
        showTrayState(error ? "STATE_ICON2" : "APP_ICON", trayStatus_);
        gui_.trayBalloon(kTrayIconId, rt::productCaption(), text, 30000,
                         error ? MessageIcon::Error : MessageIcon::Information);
    }
    return true;
}

std::string WINSTARTING::trayTip() const {
    // Tray tips are short on some desktops (127 characters); the caption must stay whole.
    constexpr size_t kStatusWidth = 96;
    // Only the first line of the status is kept. A 120-character status becomes its first 93
    // characters plus "...", 96 in all.
    std::string status = trayStatus_.substr(0, trayStatus_.find_first_of("\r\n"));
    if (status.size() > kStatusWidth) status = status.substr(0, kStatusWidth - 3) + "...";
    return status.empty() ? rt::productCaption() : rt::productCaption() + "\n" + status;
}

void WINSTARTING::showTrayState(const std::string& icon, std::string status) {
    trayIcon_ = icon;
    trayStatus_ = std::move(status);
    gui_.trayModify(kTrayIconId, trayIcon_, trayTip());
}

}  // namespace zv::ui
