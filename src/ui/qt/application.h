#pragma once
// The Qt application with the program's event-dispatch boundary: an exception that escapes any
// event handler or slot is handed to the error boundary instead of unwinding through Qt.
#include <QApplication>
#include <exception>
#include <functional>

namespace zv::ui::qt {

class Application : public QApplication {
  public:
    using Boundary = std::function<void(std::exception_ptr)>;

    Application(int& argc, char** argv);

    void setErrorBoundary(Boundary boundary) { boundary_ = std::move(boundary); }
    // Runs `f`; an exception goes to the boundary (rethrown when there is none).
    void guarded(const std::function<void()>& f);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Boundary boundary_;
};

}  // namespace zv::ui::qt
