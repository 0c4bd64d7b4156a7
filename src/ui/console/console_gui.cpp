/*
 * Runs the window handler without a screen. Controls are a map of texts; list rows and status
 * lines go to the output stream, and error and message boxes go to the error stream. createWindow
 * must come first, because it stores the handler and installs the termination handlers. Setting
 * the schedule timer arms the run. runEventLoop then waits for the earliest timer or a termination
 * wake-up, and dispatches through deliver until the window closes.
 */
#include "ui/console/console_gui.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "runtime/convert.h"
#include "ui/data_location.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace zv::ui::console {

namespace {
// Set by the handler and cleared by the loop before it stops the import.
volatile sig_atomic_t terminationAsked = 0;

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and the console's close set this event, so the loop's wait wakes at once.
HANDLE wakeEvent = nullptr;

// Returning TRUE marks the event as handled, so the default action of ending the process does not
// run.
BOOL WINAPI onTermination(DWORD) {
    terminationAsked = 1;
    if (wakeEvent) ::SetEvent(wakeEvent);
    return TRUE;
}
#else
// The self-pipe a termination signal writes to, so the loop's wait wakes at once.
int signalPipe[2] = {-1, -1};

// If the pipe could not be made, this write fails on descriptor -1 and only the flag remains for
// the loop.
void onTermination(int) {
    terminationAsked = 1;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}
#endif

}  // namespace

// Installs the handlers for the window's lifetime and restores the previous ones after it.
class ConsoleGui::TerminationSignals {
  public:
#ifdef _WIN32
    TerminationSignals() {
        // The event is auto-reset, so one wake-up releases one wait; the flag is cleared so that
        // an earlier request does not stop this run.
        wakeEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        terminationAsked = 0;
        ::SetConsoleCtrlHandler(onTermination, TRUE);
    }
    ~TerminationSignals() {
        ::SetConsoleCtrlHandler(onTermination, FALSE);
        if (wakeEvent) ::CloseHandle(wakeEvent);
        wakeEvent = nullptr;
    }
#else
    TerminationSignals() {
        // On failure both ends are -1, so the loop polls no descriptor and wakes only on a timeout
        // or EINTR.
        if (::pipe(signalPipe) != 0) signalPipe[0] = signalPipe[1] = -1;
        terminationAsked = 0;
        struct sigaction action = {};
        action.sa_handler = onTermination;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~TerminationSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        for (int& fd : signalPipe) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
#endif
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

#ifndef _WIN32
  private:
    struct sigaction previousInt_ = {};
    struct sigaction previousTerm_ = {};
#endif
};

ConsoleGui::ConsoleGui(bool once, std::FILE* out, std::FILE* err)
    : once_(once), out_(out), err_(err) {}

ConsoleGui::~ConsoleGui() = default;

// Gives 1 when the schedule timer was never set. Otherwise a continuous run gives 0, and a single
// run gives 1 if an error row or error box appeared.
int ConsoleGui::exitCode() const {
    if (!scheduleArmed_) return 1;
    if (!once_) return 0;
    return errorSeen_ ? 1 : 0;
}

void ConsoleGui::reportNotStarted() {
    // The automatic start is quiet about the location; here nobody could see a window, so say
    // what is missing and how to store it.
    const LocationCheck check = checkDataLocation(text(ctl::LOKASISTDB));
    // The data location is named only when the check reports a problem; the start hint is always
    // printed.
    if (!check.message.empty())
        std::fprintf(err_, "%s\nNo usable data location is stored in %s%s.\n", check.message.c_str(),
                     settingsFolder().c_str(), kSettingsFile);
    std::fprintf(err_,
                 "The import schedule did not start. Store the data location and the interval "
                 "with: zovuvu --settings LOCATION MINUTES\n");
    std::fflush(err_);
}

void ConsoleGui::createWindow(const DialogTemplate& dialog, WindowHandler& handler) {
    handler_ = &handler;
    signals_ = std::make_unique<TerminationSignals>();
    // Only each control's initial text is copied; a later entry with the same id overwrites it.
    for (const ControlTemplate& c : dialog.controls) controls_[c.id].text = c.text;
}

void ConsoleGui::closeWindow() {
    // Does nothing once the window is closed or when the handler refuses; only a completed close
    // sets closed_, and that ends the event loop.
    if (closed_ || !handler_->QUERYCLOSE(CloseReason::User)) return;
    handler_->CLOSE();
    closed_ = true;
}

std::string ConsoleGui::text(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? std::string() : it->second.text;
}

bool ConsoleGui::enabled(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() || it->second.enabled;
}

bool ConsoleGui::readOnly(ControlId id) const {
    auto it = controls_.find(id);
    return it != controls_.end() && it->second.readOnly;
}

void ConsoleGui::listAppendRow(ControlId, int image, const std::vector<std::string>& cells) {
    ++rows_;
    // Rows with image 3 count as errors. Example: image 0 with cells {"10:00", "Imported"} prints
    // "10:00  Imported".
    const bool error = image == 3;
    errorSeen_ = errorSeen_ || error;
    const std::string when = cells.empty() ? std::string() : cells[0];
    const std::string what = cells.size() > 1 ? cells[1] : std::string();
    std::fprintf(out_, "%s  %s%s\n", when.c_str(), error ? "ERROR: " : "", what.c_str());
    std::fflush(out_);
}

void ConsoleGui::statusLine(const std::string& text) {
    const std::string stamp = rt::dateToText(rt::Date::today()) + " " + rt::timeNow();
    std::fprintf(out_, "%s  %s\n", stamp.c_str(), text.c_str());
    std::fflush(out_);
}

void ConsoleGui::errorBox(Owner, const std::string& text) {
    errorSeen_ = true;
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
}

Answer ConsoleGui::messageBox(Owner, const std::string& text, const std::string& title, Buttons,
                              MessageIcon, int) {
    // The remaining arguments are ignored; the text is echoed with the answer it gets.
    std::fprintf(err_, "%s: %s Yes\n", title.c_str(), text.c_str());
    std::fflush(err_);
    return Answer::Yes;
}

void ConsoleGui::setTimer(uint32_t id, uint32_t periodMs) {
    const std::chrono::milliseconds period(periodMs);
    // A second call with the same id replaces the timer. The first tick is due one period from
    // now, so a period of 0 is due on every pass.
    timers_[id] = {period, Clock::now() + period};
    if (id == kScheduleTimerId) scheduleArmed_ = true;
}

void ConsoleGui::deliver(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        // Without a boundary the exception leaves runEventLoop; with one, the boundary gets it and
        // the loop goes on.
        if (!boundary_) throw;
        boundary_(std::current_exception());
    }
}

void ConsoleGui::stopAndClose() {
    // If the stop click throws, closeWindow is skipped and the loop keeps running.
    deliver([this] {
        handler_->buttonClicked(ctl::BUTTONSTOP);
        closeWindow();
    });
}

void ConsoleGui::runEventLoop() {
    if (!handler_) return;
    if (!scheduleArmed_) {
        reportNotStarted();
        deliver([this] { closeWindow(); });
        return;
    }
    // A single run stops and closes before the first wait; the loop runs on only if the handler
    // refused to close.
    if (once_) stopAndClose();
    while (!closed_) {
        if (terminationAsked) {
            terminationAsked = 0;
            stopAndClose();
            continue;
        }
        // The earliest due timer decides how long to wait; without timers, wait for a signal.
        int waitMs = -1;
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (next == timers_.end() || it->second.due < next->second.due) next = it;
        if (next != timers_.end()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                next->second.due - Clock::now());
            // The wait is clamped to 0..60000 ms. For a timer due in 90 s the loop waits 60 s and
            // then works out the wait again; an overdue timer gives 0.
            waitMs = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), 60000)));
        }
#ifdef _WIN32
        // Without an event the loop sleeps instead, 1 s when no timer is set, and notices
        // termination on the next pass.
        const DWORD waited = wakeEvent ? ::WaitForSingleObject(
                                             wakeEvent, waitMs < 0 ? INFINITE : DWORD(waitMs))
                                       : (::Sleep(waitMs < 0 ? 1000 : DWORD(waitMs)), WAIT_TIMEOUT);
        // A signalled event goes back to the flag check; a failed wait ends the loop without
        // closing the window.
        if (waited == WAIT_OBJECT_0) continue;
        if (waited == WAIT_FAILED) break;
#else
        pollfd wake = {signalPipe[0], POLLIN, 0};
        const int ready = ::poll(&wake, signalPipe[0] >= 0 ? 1 : 0, waitMs);
        if (ready > 0) {
            char drain[16];
            [[maybe_unused]] ssize_t ignored = ::read(signalPipe[0], drain, sizeof drain);
            continue;
        }
        // A signal that interrupts poll gives EINTR and falls through to the timer check; any
        // other error ends the loop.
        if (ready < 0 && errno != EINTR) break;
#endif
        const auto now = Clock::now();
        // Iterating a copy lets a dispatched handler call setTimer without breaking this loop.
        // Each entry is rescheduled before dispatch, so a setTimer made during dispatch wins.
        for (auto& [id, timer] : std::map<uint32_t, Timer>(timers_)) {
            if (timer.due > now) continue;
            // Ticks missed during a long cycle are not made up: the next is a period from now.
            if (auto it = timers_.find(id); it != timers_.end())
                it->second.due = now + timer.period;
            const uint32_t timerId = id;
            deliver([this, timerId] { handler_->DISPATCH({Event::Kind::Timer, timerId}); });
        }
    }
}

}  // namespace zv::ui::console
