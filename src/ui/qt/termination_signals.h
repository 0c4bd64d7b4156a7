#pragma once
// SIGTERM and SIGINT (the end of the desktop session, a service manager, Control+C) as a Qt
// signal on the GUI thread: the handler only writes a byte to a socket pair, and a socket
// notifier turns that into a call of `onSignal` from the event loop, or from any pump of waiting
// events, such as the ones a running import cycle makes.
//
// One instance at a time; the previous handlers come back when it is destroyed.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace zv::ui::qt {

class TerminationSignals : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zv::ui::qt
