// Import scheduling: Start, Stop and the database checks that arm the schedule timer.
//
//   stopped --BUTTONSTART ok--> started (timer armed, scheduleActive) --BUTTONSTOP--> stopped
//   started, cycle running --BUTTONSTOP--> timer dead, controls stay started until the next Stop
// A failed Start leaves the timer dead and the controls as they were.
#include <cctype>

#include "import/database_checks.h"
#include "import/verifier.h"
#include "platform/file_system.h"
#include "runtime/call_level.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace zv::ui {

namespace {
constexpr int kShortestInterval = 5;
constexpr int kLongestInterval = 800;
constexpr uint32_t kMsPerMinute = 60000;

// The number the interval field holds: its leading digits after blanks, 0 for none. The
// field takes at most three digits, so the value stays small.
int intervalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 99999) break;
    }
    return value;
}
}  // namespace

void WINSTARTING::BUTTONSTART(std::optional<bool> interactive) {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONSTART");
    gui_.killTimer(kScheduleTimerId);
    gui_.killTimer(kVerifierTimerId);
    const bool quiet = interactive.has_value() && !*interactive;
    context_.CLOKASISTDB = LOKASIDATASTDB(quiet);
    if (context_.CLOKASISTDB.empty()) {
        gui_.setFocus(ctl::LOKASISTDB);
        return;
    }
    const int interval = intervalValue(gui_.text(ctl::IMPORTSETIAP));
    if (interval < kShortestInterval || interval > kLongestInterval) {
        errorBox("Invalid Import Every ??? minutes, valid value is '5 minutes - 800 minutes' !");
        gui_.setFocus(ctl::IMPORTSETIAP);
        return;
    }
    if (!quiet) {
        if (const SaveResult saved = saveSettings(context_.CLOKASISTDB, interval);
            saved != SaveResult::Saved)
            ADDINFO(3, saveRefusal(saved, context_.CLOKASISTDB), false);
    }
    if (!platform::IsFilePresent(context_.CLOKASISTDB + "S_KONTRO.KVX")) {
        errorBox("Missing file S_KONTRO.KVX (You must using the newest version of VU-Vodatansi) !");
        return;
    }
    if (!NEEDSHARED()) return;
    if (!BUTTONSTART2()) NEEDSHAREDCLOSE();
}

void WINSTARTING::BUTTONSTOP() {
    gui_.killTimer(kScheduleTimerId);
    gui_.killTimer(kVerifierTimerId);
    scheduleActive = false;
    if (!importRunning) {
        STATESTOP();
        return;
    }
    // Stop is answered at once, though the cycle that runs goes on to the end of its step.
    ADDINFO(1, kStoppedDuringCycle, false);
}

bool WINSTARTING::BUTTONSTART2() {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONSTART2");
    if (!import::checkAccountingDatabase(context_, *this)) return false;
    const auto minutes = static_cast<uint32_t>(intervalValue(gui_.text(ctl::IMPORTSETIAP)));
    gui_.setTimer(kScheduleTimerId, minutes * kMsPerMinute);
    gui_.setTimer(kVerifierTimerId, import::kVerifierSliceMs);
    STATESTART();
    scheduleActive = true;
    BUTTONSTARTEX();
    return true;
}

}  // namespace zv::ui
