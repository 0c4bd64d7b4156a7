/*
 * Stands in for the Gui interface so window logic can be tested without a real library. Setters
 * store what they are given in public fields, and queries answer from those same fields. A few
 * calls work from the scripted members instead of doing real work. A test fills the script, drives
 * the window through its handlers, then reads the recorded fields. Because every field is public,
 * a test may also clear fields between steps to look at one step at a time.
 */
#pragma once
// A scripted fake of the GUI seam: records what the window logic asks of the library, answers
// message boxes from a script, and plays the library's part of closing and event processing.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/gui.h"

namespace zv::ui::testing {

class FakeGui : public Gui {
  public:
    // One appended list row; the window tests read cells[0] as the time stamp and cells[1] as the
    // line's text.
    struct Row {
        int image = 0;
        std::vector<std::string> cells;
    };
    // One balloon as passed to trayBalloon; the icon id is dropped, so tests see which balloons
    // appeared but not on which icon.
    struct Balloon {
        std::string title, text;
        uint32_t timeoutMs = 0;
        MessageIcon icon = MessageIcon::None;
    };
    // Shared by errorBoxes and messageBoxes; errorBox fills it with an empty title, Ok, the error
    // icon and default button 1, so only owner and text vary there.
    struct Box {
        Owner owner = Owner::None;
        std::string text, title;
        Buttons buttons = Buttons::Ok;
        MessageIcon icon = MessageIcon::None;
        int defaultButton = 0;
    };
    // Created with these defaults the first time a setter names its id.
    struct Control {
        std::string text;
        bool enabled = true;
        bool readOnly = false;
    };

    // Script: answers for the next message boxes (No when the script is empty); events that
    // are "waiting" when processWaitingEvents runs next; an action run inside listAppendRow.
    std::deque<Answer> answers;
    std::deque<std::function<void()>> waitingEvents;
    std::function<void()> duringAppend;
    std::function<void()> duringEventLoop;  // what happens while runEventLoop runs
    std::function<void()> onEveryPump;      // runs at each processWaitingEvents
    bool hasTray = true;

    // Recorded state.
    WindowHandler* handler = nullptr;
    const DialogTemplate* dialog = nullptr;
    // Setters write through operator[], which adds a default entry, but the getters use at(), so
    // reading a control that nothing has written throws std::out_of_range.
    std::map<ControlId, Control> controls;
    // The inline list methods ignore the control id, so this one vector stands for whichever list
    // the window fills.
    std::vector<Row> rows;
    std::vector<ListColumn> columns;
    // Holds only the address; the image list must outlive any use of this field.
    const http::ImageList* images = nullptr;
    std::string title, windowIcon;
    std::set<uint32_t> disabledCommands;
    std::vector<Accelerator> accelerators;
    bool quitOnClose = false;
    bool visible = false, centred = false, foreground = false, closed = false;
    std::map<uint32_t, std::pair<std::string, std::string>> trayIcons;  // id -> icon, tip
    std::vector<Balloon> balloons;
    std::vector<Box> errorBoxes, messageBoxes;
    int beeps = 0;
    int eventPumps = 0;
    std::vector<bool> busyChanges;  // setBusy calls in order
    std::vector<std::string> statusLines;
    std::string logFolder;
    int eventLoops = 0;
    // Armed timers by id with their period in ms: setTimer on an armed id replaces the period and
    // killTimer erases it, so count(id) says whether a timer is armed.
    std::map<uint32_t, uint32_t> timers;
    ControlId focus = 0;

    void createWindow(const DialogTemplate& d, WindowHandler& h) override;
    void setTitle(const std::string& text) override { title = text; }
    void setWindowIcon(const std::string& icon) override { windowIcon = icon; }
    void disableSystemCommand(uint32_t c) override { disabledCommands.insert(c); }
    void addAccelerator(const Accelerator& a) override { accelerators.push_back(a); }
    void setQuitOnClose(bool q) override { quitOnClose = q; }
    // The comma operator runs both assignments; showing never brings the window to the front, only
    // setForeground does, and hideWindow clears both flags.
    void showWindow(bool c) override { visible = true, centred = c; }
    void hideWindow() override { visible = false, foreground = false; }
    void setForeground() override { foreground = true; }
    bool windowVisible() const override { return visible; }
    void closeWindow() override;

    void setText(ControlId id, const std::string& t) override { controls[id].text = t; }
    std::string text(ControlId id) const override { return controls.at(id).text; }
    void setEnabled(ControlId id, bool e) override { controls[id].enabled = e; }
    bool enabled(ControlId id) const override { return controls.at(id).enabled; }
    void setReadOnly(ControlId id, bool r) override { controls[id].readOnly = r; }
    bool readOnly(ControlId id) const override { return controls.at(id).readOnly; }
    void setFocus(ControlId id) override { focus = id; }

    void listSetImageList(ControlId, const http::ImageList& i) override { images = &i; }
    void listSetFullRowSelect(ControlId, bool) override {}
    void listAddColumn(ControlId, const ListColumn& c) override { columns.push_back(c); }
    int listRowCount(ControlId) const override { return static_cast<int>(rows.size()); }
    void listDeleteRow(ControlId, int row) override;
    void listAppendRow(ControlId, int image, const std::vector<std::string>& cells) override;
    void listEnsureVisible(ControlId, int) override {}

    bool trayAvailable() const override { return hasTray; }
    void trayAdd(uint32_t id, const std::string& i, const std::string& t) override;
    void trayModify(uint32_t id, const std::string& i, const std::string& t) override;
    void trayRemove(uint32_t id) override { trayIcons.erase(id); }
    void trayBalloon(uint32_t, const std::string& title, const std::string& text, uint32_t ms,
                     MessageIcon icon) override {
        balloons.push_back({title, text, ms, icon});
    }

    // Records the box with no title and default button 1; unlike messageBox there is no answer to
    // consume.
    void errorBox(Owner o, const std::string& t) override {
        errorBoxes.push_back({o, t, "", Buttons::Ok, MessageIcon::Error, 1});
    }
    Answer messageBox(Owner o, const std::string& text, const std::string& title, Buttons b,
                      MessageIcon icon, int def) override;
    void beep() override { ++beeps; }
    // Always answers as a cancelled dialog; a subclass overrides it to script a chosen folder.
    std::optional<std::string> folderDialog(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    void setTimer(uint32_t id, uint32_t ms) override { timers[id] = ms; }
    void killTimer(uint32_t id) override { timers.erase(id); }

    void setBusy(bool b) override { busyChanges.push_back(b); }
    void statusLine(const std::string& text) override { statusLines.push_back(text); }
    void setLogFolder(const std::string& folder) override { logFolder = folder; }

    void processWaitingEvents() override;
    // Returns as soon as the scripted action does, so a test plays the whole life of the loop
    // inside duringEventLoop.
    void runEventLoop() override {
        ++eventLoops;
        if (duringEventLoop) duringEventLoop();
    }
    void setErrorBoundary(std::function<void(std::exception_ptr)>) override {}
};

}  // namespace zv::ui::testing
