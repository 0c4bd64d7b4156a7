#pragma once
// The GUI seam on the Win32 API: the main window is a modeless dialog built from the in-memory
// template, the list view a common-controls list view with a small image list, the tray icon
// Shell_NotifyIcon with balloon tips, timers SetTimer on the window, boxes MessageBox, the
// folder dialog SHBrowseForFolder.
//
// Every callback into the window logic runs guarded by the error boundary: no exception crosses
// the system's window procedures. Where the desktop has no notification area, hiding the window
// minimises it instead, so that it stays reachable.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <map>
#include <memory>
#include <vector>

#include "ui/gui.h"

namespace zv::ui::win32 {

class Win32Gui : public Gui {
  public:
    explicit Win32Gui(HINSTANCE instance);
    ~Win32Gui() override;
    Win32Gui(const Win32Gui&) = delete;
    Win32Gui& operator=(const Win32Gui&) = delete;

    void createWindow(const DialogTemplate& dialog, WindowHandler& handler) override;
    void setTitle(const std::string& text) override;
    void setWindowIcon(const std::string& icon) override;
    void disableSystemCommand(uint32_t command) override;
    void addAccelerator(const Accelerator& accelerator) override;
    void setQuitOnClose(bool quit) override { quitOnClose_ = quit; }
    void showWindow(bool centred) override;
    void hideWindow() override;
    void setForeground() override;
    bool windowVisible() const override;
    void closeWindow() override;

    void setText(ControlId id, const std::string& text) override;
    std::string text(ControlId id) const override;
    void setEnabled(ControlId id, bool enabled) override;
    bool enabled(ControlId id) const override;
    void setReadOnly(ControlId id, bool readOnly) override;
    bool readOnly(ControlId id) const override;
    void setFocus(ControlId id) override;

    void listSetImageList(ControlId id, const http::ImageList& images) override;
    void listSetFullRowSelect(ControlId id, bool on) override;
    void listAddColumn(ControlId id, const ListColumn& column) override;
    int listRowCount(ControlId id) const override;
    void listDeleteRow(ControlId id, int row) override;
    void listAppendRow(ControlId id, int image, const std::vector<std::string>& cells) override;
    void listEnsureVisible(ControlId id, int row) override;

    bool trayAvailable() const override;
    void trayAdd(uint32_t id, const std::string& icon, const std::string& tip) override;
    void trayModify(uint32_t id, const std::string& icon, const std::string& tip) override;
    void trayRemove(uint32_t id) override;
    void trayBalloon(uint32_t id, const std::string& title, const std::string& text,
                     uint32_t timeoutMs, MessageIcon icon) override;

    void errorBox(Owner owner, const std::string& text) override;
    Answer messageBox(Owner owner, const std::string& text, const std::string& title,
                      Buttons buttons, MessageIcon icon, int defaultButton) override;
    void beep() override;
    std::optional<std::string> folderDialog(const std::string& title,
                                            const std::string& start) override;

    void setTimer(uint32_t id, uint32_t periodMs) override;
    void killTimer(uint32_t id) override;

    void setBusy(bool busy) override;

    void processWaitingEvents() override;
    void runEventLoop() override;
    void setErrorBoundary(std::function<void(std::exception_ptr)> boundary) override;

    HWND window() const { return window_; }

  private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    INT_PTR handle(UINT message, WPARAM w, LPARAM l);
    void guarded(const std::function<void()>& call);
    bool requestClose(CloseReason reason);
    void destroyWindow();
    // Routes one message through the accelerators and the dialog's keyboard handling.
    void dispatch(MSG& msg);
    HWND control(ControlId id) const;
    HWND owner(Owner o) const;
    HICON icon(const std::string& name, int size);
    bool notify(DWORD action, NOTIFYICONDATAW& data);
    NOTIFYICONDATAW trayData(uint32_t id) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    WindowHandler* handler_ = nullptr;
    std::function<void(std::exception_ptr)> boundary_;
    bool quitOnClose_ = false;
    bool quit_ = false;
    bool busy_ = false;
    HACCEL accelerators_ = nullptr;
    std::vector<ACCEL> accelTable_;
    std::map<std::pair<std::string, int>, HICON> icons_;
    std::map<ControlId, HIMAGELIST> imageLists_;
    std::map<ControlId, int> columns_;
    struct Tray {
        std::string icon;
        std::string tip;
        bool shown = false;
    };
    std::map<uint32_t, Tray> trays_;
    bool addTray(uint32_t id, const Tray& tray);
    std::map<ControlId, HFONT> fonts_;
    HBRUSH background_ = nullptr;
    std::map<ControlId, std::pair<std::optional<Rgb>, std::optional<Rgb>>> colours_;
    std::map<ControlId, HBRUSH> controlBrushes_;
};

}  // namespace zv::ui::win32
