#pragma once
// The GUI seam on Qt Widgets: the main window from its template, a QTreeWidget as the list view,
// QSystemTrayIcon with balloons, QMessageBox, QFileDialog and QTimer.
//
// Every callback into the window logic runs guarded by the application's error boundary.
// Where the desktop has no system tray, hiding the window minimises it instead, so that it stays
// reachable. SIGTERM and SIGINT stop the schedule, let a running cycle finish and close the
// window, which ends the event loop with status 0.
#include <QIcon>
#include <QString>
#include <QMetaObject>
#include <map>
#include <memory>
#include <vector>

#include "ui/gui.h"
#include "ui/qt/application.h"

class QMenu;
class QPoint;
class QSystemTrayIcon;
class QTimer;

namespace zv::ui::qt {

class MainWindow;
class TerminationSignals;

class QtGui : public Gui {
  public:
    // `app` must outlive this object.
    explicit QtGui(Application& app);
    ~QtGui() override;
    QtGui(const QtGui&) = delete;
    QtGui& operator=(const QtGui&) = delete;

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
    void setLogFolder(const std::string& folder) override;

    void processWaitingEvents() override;
    void runEventLoop() override;
    void setErrorBoundary(std::function<void(std::exception_ptr)> boundary) override;

    // The desktop session ends: the window is asked without a question and closes when it
    // consents. False when it refuses (a schedule or a cycle is active); the session manager is
    // then asked to cancel.
    bool sessionMayEnd();

    // The context menu of a list for a click at `pos` (viewport coordinates), as a right click
    // opens it.
    std::unique_ptr<QMenu> listMenu(ControlId id, const QPoint& pos) const;

    // For inspection: the window (null before createWindow) and a tray icon (null if none).
    MainWindow* window() const { return window_.get(); }
    QSystemTrayIcon* trayIcon(uint32_t id) const;

  private:
    QWidget* owner(Owner o) const;
    // After a termination signal: closes the window and ends the loop as soon as it consents.
    void endWhenIdle();
    bool requestClose();
    void endSession(class QSessionManager& manager);

    Application& app_;
    WindowHandler* handler_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    std::map<ControlId, std::vector<QIcon>> listImages_;
    std::map<uint32_t, std::unique_ptr<QSystemTrayIcon>> trays_;
    std::map<uint32_t, std::unique_ptr<QTimer>> timers_;
    bool quitOnClose_ = false;
    bool quitRequested_ = false;  // the window closed and the loop is to end
    QString logFolder_;
    std::unique_ptr<TerminationSignals> signals_;
    QMetaObject::Connection sessionEnd_;
};

}  // namespace zv::ui::qt
