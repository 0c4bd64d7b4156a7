/*
 * Builds the main window on the GUI seam and handles its events. The constructor creates the
 * window and runs POSTINIT, which registers it in the shared context, sets up the information
 * list, tray icon and buttons, reads the settings and ends with the quiet automatic start.
 * DISPATCH sends timer ticks to the schedule and the verifier. QUERYCLOSE gates closing, and
 * STATESTART and STATESTOP switch the controls between the started and stopped states.
 */
#include "ui/win_starting.h"

#include "import/verifier.h"
#include "runtime/call_level.h"
#include "runtime/product.h"
#include "ui/message_boxes.h"

namespace zv::ui {

WINSTARTING::WINSTARTING(Gui& gui, http::GLOBALVARIABLE& context, CycleLogWriter cycleLog)
    : gui_(gui), context_(context), cycleLog_(std::move(cycleLog)) {
    ZV_CALL_LEVEL("WINSTARTING:INIT");
    gui_.createWindow(winStartingTemplate(), *this);
    gui_.setWindowIcon("APP_ICON");
    POSTINIT();
}

WINSTARTING::~WINSTARTING() {
    // Clears the context's pointer only when it still names this window, so a newer window
    // registered in its place is left alone.
    if (context_.OWINSTARTING == this) context_.OWINSTARTING = nullptr;
}

void WINSTARTING::POSTINIT() {
    ZV_CALL_LEVEL("WINSTARTING:POSTINIT");
    const std::string caption = rt::productCaption();
    infoLineBusy = false;
    context_.OWINSTARTING = this;
    gui_.setText(ctl::INFOTEXT, caption);
    gui_.disableSystemCommand(kScSize);
    gui_.disableSystemCommand(kScMaximize);

    gui_.listSetImageList(ctl::LVINFO, context_.OGLOBALIMAGELIST);
    gui_.listSetFullRowSelect(ctl::LVINFO, true);
    gui_.listAddColumn(ctl::LVINFO, {"TIME", "Time", 15, Align::Left});
    gui_.listAddColumn(ctl::LVINFO, {"INFO", "Info", 150, Align::Left});

    // Must come before startAutomatically, since it fills the location and interval fields and
    // CLOKASISTDB, which the start then validates.
    readSettingsTable();

    gui_.addAccelerator({.control = true, .key = 'V', .command = kPasteCommandId});
    gui_.setQuitOnClose(true);
    gui_.setWindowIcon("APP_ICON");
    gui_.setTitle(caption);

    gui_.trayAdd(kTrayIconId, "APP_ICON", caption);
    gui_.trayBalloon(kTrayIconId, caption, rt::makerNotice(), 0, MessageIcon::Information);

    gui_.setEnabled(ctl::BUTTONSTART, true);
    gui_.setEnabled(ctl::BUTTONSTOP, false);
    gui_.setEnabled(ctl::BUTTONTUTUP, true);

    startAutomatically();
}

void WINSTARTING::errorBox(const std::string& text) {
    VOErrorBox(gui_, Owner::MainWindow, text);
}

void WINSTARTING::processWaitingEvents() {
    lastPump_ = Clock::now();
    gui_.processWaitingEvents();
}

void WINSTARTING::TRAYICONCLICKED(uint32_t, bool, bool) {
    gui_.showWindow(/*centred=*/true);
    gui_.setForeground();
}

void WINSTARTING::BUTTONHIDE() {
    gui_.hideWindow();
}

void WINSTARTING::BUTTONTUTUP() {
    gui_.closeWindow();
}

bool WINSTARTING::DISPATCH(const Event& event) {
    ZV_CALL_LEVEL("WINSTARTING:DISPATCH");
    switch (event.kind) {
        case Event::Kind::Timer:
            if (event.id == kScheduleTimerId) scheduleTick();
            // The verifier gets a slice only between cycles; a tick that arrives during a cycle is
            // skipped, not queued.
            if (event.id == kVerifierTimerId && !importRunning)
                import::verifier().slice(context_.CLOKASISTDB, *this);
            return false;
        case Event::Kind::SysCommand:
            // Minimise and maximise hide the window instead of resizing it, and these two commands
            // are the only ones for which true is returned.
            if (event.id == kScMinimize || event.id == kScMaximize) {
                BUTTONHIDE();
                return true;
            }
            return false;
    }
    return false;
}

bool WINSTARTING::QUERYCLOSE(CloseReason reason) {
    if (importRunning || scheduleActive) return false;
    // At the end of a session the question is skipped: once no cycle or schedule holds the window,
    // the tray icon is removed and closing goes ahead without asking.
    if (reason == CloseReason::EndSession) {
        gui_.trayRemove(kTrayIconId);
        return true;
    }
    gui_.beep();
    // Default button 2 is No, so pressing Enter does not exit by accident.
    if (questionBox(gui_, Owner::MainWindow, "Exit RE-ZA Zovuvu ?", Buttons::YesNo, 2) !=
        Answer::Yes)
        return false;
    gui_.trayRemove(kTrayIconId);
    return true;
}

void WINSTARTING::CLOSE() {
    // Releases the shared-mode marker before the tray icon goes, as the window ends.
    NEEDSHAREDCLOSE();
    gui_.trayRemove(kTrayIconId);
}

void WINSTARTING::buttonClicked(ControlId id) {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONCLICKED");
    // Start, Stop and the folder browse join with the settings table and the schedule.
    switch (id) {
        case ctl::BUTTONHIDE:
            BUTTONHIDE();
            break;
        case ctl::BUTTONTUTUP:
            BUTTONTUTUP();
            break;
        case ctl::BUTTONSTART:
            BUTTONSTART();
            break;
        case ctl::BUTTONSTOP:
            BUTTONSTOP();
            break;
        case ctl::BROWSELOKASISTDB:
            BROWSELOKASISTDB();
            break;
        default:
            break;
    }
}

// In the started state the location and interval are read-only and Exit is disabled, so the
// settings of the running schedule cannot change under it.
void WINSTARTING::STATESTART() {
    gui_.setReadOnly(ctl::LOKASISTDB, true);
    gui_.setEnabled(ctl::BROWSELOKASISTDB, false);
    gui_.setReadOnly(ctl::IMPORTSETIAP, true);
    gui_.setEnabled(ctl::BUTTONSTART, false);
    gui_.setEnabled(ctl::BUTTONSTOP, true);
    gui_.setEnabled(ctl::BUTTONTUTUP, false);
    gui_.setEnabled(ctl::BUTTONHIDE, true);
}

// The exact inverse of STATESTART; Hide stays enabled in both states.
void WINSTARTING::STATESTOP() {
    gui_.setReadOnly(ctl::LOKASISTDB, false);
    gui_.setEnabled(ctl::BROWSELOKASISTDB, true);
    gui_.setReadOnly(ctl::IMPORTSETIAP, false);
    gui_.setEnabled(ctl::BUTTONSTART, true);
    gui_.setEnabled(ctl::BUTTONSTOP, false);
    gui_.setEnabled(ctl::BUTTONTUTUP, true);
    gui_.setEnabled(ctl::BUTTONHIDE, true);
}

}  // namespace zv::ui
