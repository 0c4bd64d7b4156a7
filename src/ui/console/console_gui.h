#pragma once
// ConsoleGui: the GUI seam on a terminal, so the same window logic runs on machines without a
// display.
//
// Information lines go to standard output as "<date> <time>  <text>", error lines with "ERROR: "
// before the text; error boxes go to standard error; questions are answered Yes. There is no
// window, no tray and no folder dialog. Timers run in runEventLoop, which waits for the next due
// timer or a termination signal (SIGINT, SIGTERM): a signal stops the schedule, lets a cycle in
// progress finish (the loop only sees it between events) and closes the window, which ends the
// loop. With `once` the loop closes at once: Start and its first cycle ran during construction.
// When the automatic start did not get through, the loop says why and ends at once.
// The signals are caught from the window's creation on, so a first cycle run while the window is
// built also finishes before the program ends.
//
// Single-threaded; only one ConsoleGui may run its event loop at a time (signal handlers).
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/gui.h"

namespace zv::ui::console {

class ConsoleGui : public Gui {
  public:
    ConsoleGui(bool once, std::FILE* out = stdout, std::FILE* err = stderr);
    ~ConsoleGui() override;
    ConsoleGui(const ConsoleGui&) = delete;
    ConsoleGui& operator=(const ConsoleGui&) = delete;

    // After the loop: 1 when the schedule did not start (the loop then ends at once, saying what
    // is missing); with `once`, also 1 when an error line or error box appeared; else 0.
    int exitCode() const;

    void createWindow(const DialogTemplate& dialog, WindowHandler& handler) override;
    void setTitle(const std::string&) override {}
    void setWindowIcon(const std::string&) override {}
    void disableSystemCommand(uint32_t) override {}
    void addAccelerator(const Accelerator&) override {}
    void setQuitOnClose(bool) override {}
    void showWindow(bool) override {}
    void hideWindow() override {}
    void setForeground() override {}
    bool windowVisible() const override { return false; }
    void closeWindow() override;

    void setText(ControlId id, const std::string& text) override { controls_[id].text = text; }
    std::string text(ControlId id) const override;
    void setEnabled(ControlId id, bool e) override { controls_[id].enabled = e; }
    bool enabled(ControlId id) const override;
    void setReadOnly(ControlId id, bool r) override { controls_[id].readOnly = r; }
    bool readOnly(ControlId id) const override;
    void setFocus(ControlId) override {}

    void listSetImageList(ControlId, const http::ImageList&) override {}
    void listSetFullRowSelect(ControlId, bool) override {}
    void listAddColumn(ControlId, const ListColumn&) override {}
    int listRowCount(ControlId) const override { return rows_; }
    void listDeleteRow(ControlId, int) override {
        if (rows_ > 0) --rows_;
    }
    void listAppendRow(ControlId id, int image, const std::vector<std::string>& cells) override;
    void listEnsureVisible(ControlId, int) override {}

    bool trayAvailable() const override { return false; }
    void trayAdd(uint32_t, const std::string&, const std::string&) override {}
    void trayModify(uint32_t, const std::string&, const std::string&) override {}
    void trayRemove(uint32_t) override {}
    void trayBalloon(uint32_t, const std::string&, const std::string&, uint32_t,
                     MessageIcon) override {}

    void errorBox(Owner owner, const std::string& text) override;
    Answer messageBox(Owner owner, const std::string& text, const std::string& title,
                      Buttons buttons, MessageIcon icon, int defaultButton) override;
    void beep() override {}
    std::optional<std::string> folderDialog(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    void setTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override { timers_.erase(id); }

    // "<date> <time>  <text>" on standard output, as an information line without image.
    void statusLine(const std::string& text) override;

    void processWaitingEvents() override {}
    void runEventLoop() override;
    void setErrorBoundary(std::function<void(std::exception_ptr)> boundary) override {
        boundary_ = std::move(boundary);
    }

  private:
    using Clock = std::chrono::steady_clock;
    struct Control {
        std::string text;
        bool enabled = true;
        bool readOnly = false;
    };
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    // Runs one handler call inside the error boundary.
    void deliver(const std::function<void()>& call);
    // Stop, then close; the close asks QUERYCLOSE, which consents once the schedule is off.
    void stopAndClose();
    // On standard error: why the schedule did not start and how to store the settings.
    void reportNotStarted();

    class TerminationSignals;
    std::unique_ptr<TerminationSignals> signals_;
    bool once_;
    std::FILE* out_;
    std::FILE* err_;
    WindowHandler* handler_ = nullptr;
    std::map<ControlId, Control> controls_;
    std::map<uint32_t, Timer> timers_;
    std::function<void(std::exception_ptr)> boundary_;
    int rows_ = 0;
    bool closed_ = false;
    bool scheduleArmed_ = false;
    bool errorSeen_ = false;
};

}  // namespace zv::ui::console
