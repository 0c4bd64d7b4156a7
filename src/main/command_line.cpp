/*
 * Interprets the option list that main passes in. --console runs the app with a console front end
 * and returns its exit code. --settings validates and stores the data location and interval.
 * Anything else prints the usage and gives status 2.
 */
#include "main/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "runtime/runtime_error.h"
#include "ui/console/console_gui.h"
#include "ui/data_location.h"
#include "ui/settings_table.h"

namespace zv::program {

namespace {
constexpr const char* kUsage =
    "usage: zovuvu                            the tray application\n"
    "       zovuvu --console [--once]         the importer on the console\n"
    "       zovuvu --settings LOCATION MINUTES  store the data location and interval\n";

int storeSettings(const std::string& location, const std::string& minutes) {
    const ui::LocationCheck check = ui::checkDataLocation(location);
    if (!check.message.empty()) {
        std::fprintf(stderr, "%s\n", check.message.c_str());
        return 1;
    }
    // The interval must be the whole string as a decimal number from 5 to 800. "10x" stops strtol
    // at x and "3" is below the range, so both are refused with status 1.
    char* end = nullptr;
    const long interval = std::strtol(minutes.c_str(), &end, 10);
    if (minutes.empty() || *end != '\0' || interval < 5 || interval > 800) {
        std::fprintf(stderr,
                     "Invalid Import Every ??? minutes, valid value is '5 minutes - "
                     "800 minutes' !\n");
        return 1;
    }
    if (const ui::SaveResult saved = ui::saveSettings(check.path, static_cast<int>(interval));
        saved != ui::SaveResult::Saved) {
        std::fprintf(stderr, "%s\n", ui::saveRefusal(saved, check.path).c_str());
        return 1;
    }
    std::printf("%s%s: %s every %ld minutes\n", ui::settingsFolder().c_str(), ui::kSettingsFile,
                check.path.c_str(), interval);
    return 0;
}
}  // namespace

int runWithOptions(const std::vector<std::string>& options) {
    // Expects at least one option, which main guarantees by calling only when argc > 1. A second
    // word is accepted only if it is --once.
    if (options[0] == "--console" && options.size() <= 2) {
        const bool once = options.size() == 2 && options[1] == "--once";
        if (options.size() == 2 && !once) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        ui::console::ConsoleGui gui(once);
        app::App::Start(gui);
        return gui.exitCode();
    }
    if (options[0] == "--settings" && options.size() == 3) {
        // No window and no error handler here: a table that cannot be created or opened is
        // reported on the terminal, where the user who typed the command sees it.
        try {
            return storeSettings(options[1], options[2]);
        } catch (const rt::RuntimeError& e) {
            // The message joins the description, then the file name after a colon when there is
            // one, then the OS error text after a dash when osCode is nonzero.
            const rt::ErrorRecord& r = e.record();
            std::fprintf(stderr, "Settings not stored: %s%s%s%s%s\n", r.description.c_str(),
                         r.fileName.empty() ? "" : ": ", r.fileName.c_str(),
                         r.osCode ? " - " : "", r.osCode ? rt::osErrorText(r.osCode).c_str() : "");
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Settings not stored: %s\n", e.what());
            return 1;
        }
    }
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace zv::program
