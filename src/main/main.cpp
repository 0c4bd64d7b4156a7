// zovuvu: the importer with its Qt front end; options run it on the console (command_line.h).
#include <string>
#include <vector>

#include "app/app.h"
#include "main/command_line.h"
#include "ui/qt/application.h"
#include "ui/qt/qt_gui.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return zv::program::runWithOptions(std::vector<std::string>(argv + 1, argv + argc));
    zv::ui::qt::Application application(argc, argv);
    zv::ui::qt::QtGui gui(application);
    zv::app::App::Start(gui);
    return 0;
}
