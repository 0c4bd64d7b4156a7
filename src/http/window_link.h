#pragma once
// What the layers below the user interface need of the main window.
//
// The application context holds the main window as a WindowLink (its OWINSTARTING); the table
// layer and the import cycle add information lines and show error boxes through it, and long
// waits (HTTP transfers, lock retries) let the GUI process its waiting events through it. The
// main window (ui) implements it; all calls come on the GUI thread.
#include <cstdint>
#include <string>

namespace zv::http {

class WindowLink {
  public:
    virtual ~WindowLink() = default;
    // Adds one information line: image 1 information, 2 success, 3 error; always true.
    virtual bool ADDINFO(uint16_t image, const std::string& text, bool toTray) = 0;
    // A modal error box owned by the main window (VOErrorBox with the window as owner).
    virtual void errorBox(const std::string& text) = 0;
    // Lets the GUI process the events that are waiting, without waiting for new ones.
    virtual void processWaitingEvents() = 0;
    // The import cycle is about to write order `n` of `total` (1-based). The window lets waiting
    // events run from here when they have waited long enough, and shows how far a long cycle is.
    virtual void orderProgress(uint32_t n, uint32_t total) {
        (void)n;
        (void)total;
    }
};

}  // namespace zv::http
