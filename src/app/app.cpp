#include "app/app.h"

#include <memory>

#include "app/cycle_log.h"
#include "app/error_handler.h"
#include "app/instance_lock.h"
#include "http/global_variable.h"
#include "platform/file_system.h"
#include "runtime/call_level.h"
#include "runtime/regional_check.h"
#include "ui/message_boxes.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace zv::app {

const char* const kRegionalSettingsMessage =
    "Your Ms. Windows Regional+Language setting was not acceptable by our application !\r\n"
    "Country Set 'English (United Stated)' is not allowed to be customized modified, except "
    "other country set !";

namespace {
// Keeps the handler installed for the lifetime of the lock it releases.
class InstalledHandler {
  public:
    InstalledHandler(const std::string& folder, InstanceLock& lock) {
        installErrorHandler(folder, &lock);
    }
    ~InstalledHandler() { uninstallErrorHandler(); }
    InstalledHandler(const InstalledHandler&) = delete;
    InstalledHandler& operator=(const InstalledHandler&) = delete;
};

// Keeps the settings table in the program folder for the run.
class SettingsFolder {
  public:
    explicit SettingsFolder(const std::string& folder) { ui::setSettingsFolder(folder); }
    ~SettingsFolder() { ui::setSettingsFolder(""); }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
};

// Keeps the process-wide context reference valid while the context lives.
class ContextReference {
  public:
    explicit ContextReference(http::GLOBALVARIABLE& c) { http::GLOBALVARIABLE::setInstance(&c); }
    ~ContextReference() { http::GLOBALVARIABLE::setInstance(nullptr); }
    ContextReference(const ContextReference&) = delete;
    ContextReference& operator=(const ContextReference&) = delete;
};
}  // namespace

bool App::regionalCheck(const rt::Settings& settings, ui::Gui& gui) {
    if (rt::regionalSettingsAcceptable(settings)) return true;
    ui::VOErrorBox(gui, ui::Owner::None, kRegionalSettingsMessage);
    return false;
}

void App::Start(ui::Gui& gui) {
    Start(gui, platform::programFolder());
}

void App::Start(ui::Gui& gui, const std::string& folder) {
    ZV_CALL_LEVEL("APP:START");
    // Steps 1 to 9: the fixed defaults with the start-up overrides.
    rt::settings() = rt::Settings::startup();

    // Step 10.
    auto context = std::make_unique<http::GLOBALVARIABLE>();
    ContextReference reference(*context);

    // Steps 11 and 12.
    if (!regionalCheck(rt::settings(), gui)) return;
    InstanceLock lock(folder);
    if (!lock.held()) return;

    // Step 13: from here every escaping exception is a run-time error for the handler.
    InstalledHandler handler(folder, lock);
    SettingsFolder settingsFolder(folder);
    gui.setErrorBoundary([](std::exception_ptr e) { handleException(e); });
    try {
        // Steps 14 to 16. Without a system tray the hidden window could never be reached, and
        // at a first start without stored settings the user would not know where to look: the
        // window is shown then.
        gui.setLogFolder(folder);
        ui::WINSTARTING window(gui, *context,
                               [folder](const std::string& text) { writeCycleLog(folder, text); });
        if (gui.trayAvailable() && window.locationStored())
            gui.hideWindow();
        else
            gui.showWindow(/*centred=*/true);
        gui.runEventLoop();
    } catch (...) {
        handleException(std::current_exception());
    }
    // Step 17.
    lock.release();
}

}  // namespace zv::app
