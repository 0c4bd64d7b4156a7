#pragma once
// The GUI-library seam: the operations the main window needs of a window library, and the
// events it receives from one. Free of any library's types, so that a Qt front end, a console
// front end and the tests' scripted fake can all stand behind it.
//
// One main window per Gui. Every call, and every callback into the WindowHandler, happens on
// the GUI thread. Controls are addressed by their template ids; list rows are numbered from 1.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/global_variable.h"
#include "ui/dialog_template.h"

namespace zv::ui {

// System commands as the platform numbers them.
inline constexpr uint32_t kScSize = 0xF000;
inline constexpr uint32_t kScMinimize = 0xF020;
inline constexpr uint32_t kScMaximize = 0xF030;
inline constexpr uint32_t kScClose = 0xF060;

// A message for the window's DISPATCH hook.
struct Event {
    enum class Kind { Timer, SysCommand };
    Kind kind = Kind::Timer;
    uint32_t id = 0;  // the timer id, or the system command
};

enum class CloseReason {
    User,        // Exit, the close box, the close command
    EndSession,  // the desktop session ends (logoff, shutdown)
};

enum class Owner { None, MainWindow };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
// Pressed buttons, numbered as the platform does.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
enum class Align { Left, Right, Centre };

struct ListColumn {
    std::string name;  // symbol name
    std::string caption;
    int widthChars = 10;  // in the library's character units (average character widths)
    Align align = Align::Left;
};

struct Accelerator {
    bool control = false;
    bool shift = false;
    bool alt = false;
    char key = 0;  // upper-case letter or digit
    uint32_t command = 0;
};

// What the library calls on the main window.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;
    // Message hook. True when the event was handled: the library's default handling is skipped
    // (a handled minimise or maximise does not change the window's state).
    virtual bool DISPATCH(const Event& event) = 0;
    // Whether the window may close now; false keeps it open.
    virtual bool QUERYCLOSE(CloseReason reason) = 0;
    // The window closes (QUERYCLOSE consented); the library closes it after this returns.
    virtual void CLOSE() = 0;
    // A push button was clicked.
    virtual void buttonClicked(ControlId id) = 0;
    // Any click on the tray icon `id`.
    virtual void TRAYICONCLICKED(uint32_t id, bool rightButton, bool doubleClick) = 0;
};

class Gui {
  public:
    virtual ~Gui() = default;

    // Window. createWindow builds the main window, hidden, from `dialog`; `handler` receives its
    // events and must outlive the window.
    virtual void createWindow(const DialogTemplate& dialog, WindowHandler& handler) = 0;
    virtual void setTitle(const std::string& text) = 0;
    virtual void setWindowIcon(const std::string& icon) = 0;  // icon and small icon
    // Greys out and disables a system command (kScSize, kScMaximize) in the window's menu.
    virtual void disableSystemCommand(uint32_t command) = 0;
    virtual void addAccelerator(const Accelerator& accelerator) = 0;
    // Whether closing the main window ends the event loop.
    virtual void setQuitOnClose(bool quit) = 0;
    virtual void showWindow(bool centred) = 0;
    virtual void hideWindow() = 0;
    virtual void setForeground() = 0;
    virtual bool windowVisible() const = 0;
    // The normal end-of-window path: QUERYCLOSE(User), and on consent CLOSE and the close.
    virtual void closeWindow() = 0;

    // Controls.
    virtual void setText(ControlId id, const std::string& text) = 0;
    virtual std::string text(ControlId id) const = 0;
    virtual void setEnabled(ControlId id, bool enabled) = 0;
    virtual bool enabled(ControlId id) const = 0;
    virtual void setReadOnly(ControlId id, bool readOnly) = 0;
    virtual bool readOnly(ControlId id) const = 0;
    virtual void setFocus(ControlId id) = 0;

    // List view. Images are 1-based indexes into the list's small image list.
    virtual void listSetImageList(ControlId id, const http::ImageList& images) = 0;
    virtual void listSetFullRowSelect(ControlId id, bool on) = 0;
    virtual void listAddColumn(ControlId id, const ListColumn& column) = 0;
    virtual int listRowCount(ControlId id) const = 0;
    virtual void listDeleteRow(ControlId id, int row) = 0;
    virtual void listAppendRow(ControlId id, int image, const std::vector<std::string>& cells) = 0;
    virtual void listEnsureVisible(ControlId id, int row) = 0;

    // Tray icon. Without a system tray (trayAvailable() false) these do nothing.
    virtual bool trayAvailable() const = 0;
    virtual void trayAdd(uint32_t id, const std::string& icon, const std::string& tip) = 0;
    virtual void trayModify(uint32_t id, const std::string& icon, const std::string& tip) = 0;
    virtual void trayRemove(uint32_t id) = 0;
    // timeoutMs 0: the library's default time-out. Icon: Information, Warning or Error.
    virtual void trayBalloon(uint32_t id, const std::string& title, const std::string& text,
                             uint32_t timeoutMs, MessageIcon icon) = 0;

    // Modal boxes; each returns when the user has closed it.
    virtual void errorBox(Owner owner, const std::string& text) = 0;  // default error caption
    // defaultButton: 1, 2 or 3 among the set's buttons in their order.
    virtual Answer messageBox(Owner owner, const std::string& text, const std::string& title,
                              Buttons buttons, MessageIcon icon, int defaultButton) = 0;
    virtual void beep() = 0;
    // Folder selection owned by the window, starting at `start`; empty when cancelled.
    virtual std::optional<std::string> folderDialog(const std::string& title,
                                                    const std::string& start) = 0;

    // Window timers: a periodic tick arrives as DISPATCH(Event{Timer, id}). Setting an id that
    // runs restarts it with the new period; killing an id that does not run does nothing.
    virtual void setTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void killTimer(uint32_t id) = 0;

    // Busy state and progress. A window shows a busy cursor while `busy`; a console prints the
    // status lines of a long operation. The defaults do nothing.
    virtual void setBusy(bool busy) { (void)busy; }
    virtual void statusLine(const std::string& text) { (void)text; }
    // Where the log files are, for the user to open from the window. Default: not offered.
    virtual void setLogFolder(const std::string& folder) { (void)folder; }

    // Event loop.
    // Handles the events that are waiting, without waiting for new ones.
    virtual void processWaitingEvents() = 0;
    // Runs until the main window has closed with quit-on-close set.
    virtual void runEventLoop() = 0;
    // Every exception that escapes an event handler is handed to `boundary` (which does not
    // return to the library in this program: it ends the process).
    virtual void setErrorBoundary(std::function<void(std::exception_ptr)> boundary) = 0;
};

}  // namespace zv::ui
