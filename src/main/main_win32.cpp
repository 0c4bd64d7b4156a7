// zovuvu.exe: the importer with its native window; options run it on the console
// (command_line.h).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "main/command_line.h"
#include "ui/win32/win32_gui.h"

namespace {
// A window program has no console of its own: the options' output goes to the console of the
// command prompt that started it, unless the output is redirected already.
void useCallersConsole() {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::FILE* ignored = nullptr;
    ignored = std::freopen("CONOUT$", "w", stdout);
    ignored = std::freopen("CONOUT$", "w", stderr);
    (void)ignored;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        useCallersConsole();
        return zv::program::runWithOptions(std::vector<std::string>(argv + 1, argv + argc));
    }
    zv::ui::win32::Win32Gui gui(::GetModuleHandleW(nullptr));
    zv::app::App::Start(gui);
    return 0;
}
