/*
 * Stands in for the window layer in tests, recording what the code under test asks for instead of
 * drawing: control texts, list rows, tray icons, message boxes. Tests queue answers that message
 * boxes return in order, and events that run when waiting events are processed. One-shot or
 * recurring hooks let a test act during a row append or on each event pump.
 */
#include "fake_gui.h"

namespace zv::ui::testing {

void FakeGui::createWindow(const DialogTemplate& d, WindowHandler& h) {
    dialog = &d;
    handler = &h;
    // Each control's text starts as its template's; with a duplicate id the last one wins.
    for (const ControlTemplate& c : d.controls) controls[c.id].text = c.text;
}

void FakeGui::closeWindow() {
    // The handler is asked first; a false answer leaves the window open and visible.
    if (!handler->QUERYCLOSE(CloseReason::User)) return;
    handler->CLOSE();
    visible = false;
    closed = true;
}

void FakeGui::listDeleteRow(ControlId, int row) {
    // Rows are numbered from 1; a row out of range is ignored.
    if (row >= 1 && row <= static_cast<int>(rows.size())) rows.erase(rows.begin() + (row - 1));
}

void FakeGui::listAppendRow(ControlId, int image, const std::vector<std::string>& cells) {
    rows.push_back({image, cells});
    if (duringAppend) {
        // The hook is moved out and cleared before it runs, so it fires once and may append rows
        // or set a new hook without running itself again.
        auto action = std::move(duringAppend);
        duringAppend = nullptr;
        action();
    }
}

void FakeGui::trayAdd(uint32_t id, const std::string& i, const std::string& t) {
    if (hasTray) trayIcons[id] = {i, t};
}

void FakeGui::trayModify(uint32_t id, const std::string& i, const std::string& t) {
    // Only an icon already added is modified, and neither call does anything without a tray.
    if (hasTray && trayIcons.count(id)) trayIcons[id] = {i, t};
}

Answer FakeGui::messageBox(Owner o, const std::string& text, const std::string& t, Buttons b,
                           MessageIcon icon, int def) {
    messageBoxes.push_back({o, text, t, b, icon, def});
    // With no answer queued, every message box answers No.
    if (answers.empty()) return Answer::No;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

void FakeGui::processWaitingEvents() {
    ++eventPumps;
    if (onEveryPump) onEveryPump();
    // Events queued by a running event are handled in the same pump, because the loop runs until
    // the queue is empty.
    while (!waitingEvents.empty()) {
        auto event = std::move(waitingEvents.front());
        waitingEvents.pop_front();
        event();
    }
}

}  // namespace zv::ui::testing
