#pragma once
// App: the process's entry into the system.
#include <string>

#include "runtime/settings.h"
#include "ui/gui.h"

namespace zv::app {

// Text of the error box shown when the regional check fails.
extern const char* const kRegionalSettingsMessage;

class App {
  public:
    // Start-up: fixes the run-time formats, creates the application context, checks the regional
    // settings, takes the single-instance lock, installs the error handler, creates the main
    // window on `gui` (hidden when the desktop has a tray, else shown), runs the event loop until
    // the window closes and releases the lock. Returns when the program is to end; a failed
    // check or a held lock return early, and a run-time error ends the process from the handler.
    static void Start(ui::Gui& gui);
    // The same with another program folder (`folder` ends in a separator): the lock, the logs
    // and the settings table are kept there.
    static void Start(ui::Gui& gui, const std::string& folder);

    // Start-up step 11 over `settings`: true when 4143442847 converts to its ten digits;
    // otherwise shows kRegionalSettingsMessage in an error box without owner and returns false.
    static bool regionalCheck(const rt::Settings& settings, ui::Gui& gui);
};

}  // namespace zv::app
