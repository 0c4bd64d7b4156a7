// zovuvu: the importer with its Qt front end.
#include "app/app.h"
#include "ui/qt/application.h"
#include "ui/qt/qt_gui.h"

int main(int argc, char** argv) {
    zv::ui::qt::Application application(argc, argv);
    zv::ui::qt::QtGui gui(application);
    zv::app::App::Start(gui);
    return 0;
}
