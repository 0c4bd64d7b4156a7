#include "ui/qt/application.h"

namespace zv::ui::qt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The program lives in the tray: closing a message box while the window is hidden must not
    // end it. The main window quits explicitly when it closes.
    setQuitOnLastWindowClosed(false);
}

void Application::guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!boundary_) throw;
        boundary_(std::current_exception());
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

}  // namespace zv::ui::qt
