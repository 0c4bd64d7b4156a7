#pragma once
// WINSTARTING: the main window's logic, over the GUI seam.
//
// States (moved by STATESTART / STATESTOP, which the schedule calls):
//   stopped  - location, browse, interval, Start and Exit usable; Stop disabled
//   started  - location and interval read-only, browse, Start and Exit disabled; Stop enabled
// The window is created hidden; a tray click shows it centred; Hide To Tray, minimise and
// maximise hide it. It refuses to close while an import cycle runs or the schedule is active.
//
// Re-entrance: ADDINFO lets waiting events run, so clicks and timer ticks can arrive while an
// import cycle runs. The three public flags keep that safe; later work (the cycle, Start/Stop)
// sets importRunning and scheduleActive, and must leave infoLineBusy to ADDINFO.
//
// The methods live in several files: win_starting.cpp (construction, events, states),
// win_starting_info.cpp (ADDINFO), win_starting_hooks.cpp (points where the settings table
// and the schedule join).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/global_variable.h"
#include "http/window_link.h"
#include "platform/file.h"
#include "ui/gui.h"
#include "ui/win_starting_template.h"

namespace zv::ui {

// The tray icon's id and the schedule timer's id.
inline constexpr uint32_t kTrayIconId = 1;
inline constexpr uint32_t kScheduleTimerId = 1240;
// The idle-time verifier's timer: one slice per tick while the schedule runs, none during a cycle.
inline constexpr uint32_t kVerifierTimerId = 1241;
// Command id of the Control+V accelerator "AccPasteClipboard" (no handler of its own).
inline constexpr uint32_t kPasteCommandId = 10029;
// Rows the information list keeps: one more is removed per line added above this.
inline constexpr int kInfoRowLimit = 200;
// Longest time waiting events wait between two orders of a cycle before they are let run.
inline constexpr std::chrono::milliseconds kPumpInterval{20};
// Cycles of more orders than this show their progress; the status line comes every step.
inline constexpr uint32_t kProgressFrom = 300;
inline constexpr uint32_t kProgressStep = 1000;
// The information line for Stop pressed while a cycle runs.
inline constexpr const char* kStoppedDuringCycle =
    "Import schedule stopped; the running import ends after its current step.";

class WINSTARTING : public http::WindowLink, public WindowHandler {
  public:
    // Writes one error line to the cycle log "VODOVir.log".
    using CycleLogWriter = std::function<void(const std::string& text)>;

    // INIT: builds the window (hidden) from "WinStarting" on `gui`, sets its icons, then runs
    // POSTINIT. `gui` and `context` must outlive the window; the context's OWINSTARTING points
    // here until the window is destroyed.
    WINSTARTING(Gui& gui, http::GLOBALVARIABLE& context, CycleLogWriter cycleLog);
    ~WINSTARTING() override;
    WINSTARTING(const WINSTARTING&) = delete;
    WINSTARTING& operator=(const WINSTARTING&) = delete;

    // Adds one information line (image 1 information, 2 success, 3 error), optionally also as
    // a tray balloon; an error line also goes to the cycle log. Lets waiting events run first;
    // a call while another is adding a line is dropped. Always true.
    bool ADDINFO(uint16_t image, const std::string& text, bool toTray) override;
    // VOErrorBox owned by this window.
    void errorBox(const std::string& text) override;
    // The one pump of the window: ADDINFO, lock waits, network waits and the order loop of a
    // cycle all let waiting events run through here.
    void processWaitingEvents() override;
    // Between orders: pumps when events have waited kPumpInterval, and for a cycle of more than
    // kProgressFrom orders shows "Importing n of m" in the tray tip and, every kProgressStep
    // orders, as a status line.
    void orderProgress(uint32_t n, uint32_t total) override;

    void TRAYICONCLICKED(uint32_t id, bool rightButton, bool doubleClick) override;
    void BUTTONHIDE();
    // Ends the window through the library's close path, which asks QUERYCLOSE first.
    void BUTTONTUTUP();
    bool DISPATCH(const Event& event) override;
    bool QUERYCLOSE(CloseReason reason) override;
    void CLOSE() override;
    void buttonClicked(ControlId id) override;

    void STATESTART();
    void STATESTOP();

    // Start (win_starting_schedule.cpp). Absent or true: a click, which also saves the
    // settings; false: the quiet automatic start at construction. Kills the schedule timer,
    // validates location and interval, takes the shared-mode marker and runs BUTTONSTART2.
    void BUTTONSTART(std::optional<bool> interactive = std::nullopt);
    // Kills the schedule timer and clears scheduleActive; the controls switch to the stopped
    // state only when no cycle runs.
    void BUTTONSTOP();
    // The database checks; true when the schedule timer is armed, the window started and the
    // first cycle run. A refusal shows its box and returns false with the timer dead.
    bool BUTTONSTART2();
    // One import cycle (win_starting_cycle.cpp); returns at once while one runs.
    void BUTTONSTARTEX();

    // The validated data location from LOKASISTDB, or empty text after its message (none when
    // quiet). The field's text is left as it is (win_starting_location.cpp).
    std::string LOKASIDATASTDB(bool quiet);
    // The folder dialog; its result goes into LOKASISTDB unchecked.
    void BROWSELOKASISTDB();
    // Takes the shared-mode marker "CopyStv.rgt" in the package's root folder, or keeps the one
    // held when it is that root's; a marker of another root is released first. False after the
    // shared-mode box when another program holds it exclusively.
    bool NEEDSHARED();
    // Whether the settings table held a location when the window was built; a first start
    // without one shows the window, since the user could not find it in the tray otherwise.
    bool locationStored() const { return locationStored_; }
    // The tray icon's tip: the product caption, then what a running cycle is doing or how the
    // last one ended and when.
    std::string trayTip() const;
    // The held shared-mode marker, null when none.
    const platform::File* sharedMarker() const { return sharedMarker_.get(); }

    Gui& gui() { return gui_; }
    http::GLOBALVARIABLE& context() { return context_; }

    // Set while ADDINFO adds a line.
    bool infoLineBusy = false;
    // Set while one import cycle runs.
    bool importRunning = false;
    // Set by a successful Start, cleared by Stop.
    bool scheduleActive = false;

  private:
    void POSTINIT();
    // POSTINIT steps 6 to 8: the settings table fills the location and interval fields.
    void readSettingsTable();
    // POSTINIT step 14: the quiet automatic start.
    void startAutomatically();
    // A tick of the schedule timer.
    void scheduleTick();
    // Releases the shared-mode marker of the accounting package when it is held.
    void NEEDSHAREDCLOSE();
    // Sets the tray icon and the status line of its tip.
    void showTrayState(const std::string& icon, std::string status);

    using Clock = std::chrono::steady_clock;

    Gui& gui_;
    http::GLOBALVARIABLE& context_;
    CycleLogWriter cycleLog_;
    std::unique_ptr<platform::File> sharedMarker_;
    std::string sharedMarkerPath_;  // the file sharedMarker_ holds
    bool locationStored_ = false;
    Clock::time_point lastPump_ = Clock::now();
    Clock::time_point lastProgress_{};
    std::string trayIcon_ = "APP_ICON";
    std::string trayStatus_;       // second line of the tray tip; empty before the first cycle
    std::string cycleLastLine_;    // the last line the running cycle added
    bool cycleErrorLine_ = false;  // the running cycle added an error line
};

}  // namespace zv::ui
