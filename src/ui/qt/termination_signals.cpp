/*
 * Turns SIGTERM and SIGINT into a call of onSignal_ on the thread that runs the Qt event loop. The
 * handler only writes one byte into a Unix socket pair, and a read notifier on the other end
 * drains it and calls the callback. The pair and the saved previous handlers live at file level,
 * so there can be one instance at a time.
 */
#include "ui/qt/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace zv::ui::qt {

namespace {
int wakePair[2] = {-1, -1};
struct sigaction previousTerm = {};
struct sigaction previousInt = {};

void onTermination(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakePair[0], &byte, 1);
}
}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakePair) != 0) return;
    notifier_ = new QSocketNotifier(wakePair[1], QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // Up to 16 queued bytes are drained per wake-up, so several signals arriving close
        // together may give a single callback.
        char drain[16];
        [[maybe_unused]] ssize_t ignored = ::read(wakePair[1], drain, sizeof drain);
        if (onSignal_) onSignal_();
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete notifier_;
    for (int& fd : wakePair) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace zv::ui::qt
