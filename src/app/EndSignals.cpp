// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qd {

namespace {

int signalPipe[2] = {-1, -1};
std::function<void()> endHandler;

// Only a write is safe in a signal handler; the event loop does the rest.
// The write may set errno, and the code the signal interrupted may be about
// to read its own errno: give it back unchanged.
void noteSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

void endNow()
{
    // A box or chooser runs its own event loop: close it first, so that the
    // code waiting on it goes on as if it had been cancelled.
    for (int i = 0; i < 8; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    QTimer::singleShot(0, qApp, [] {
        if (endHandler)
            endHandler();
    });
}

} // namespace

void onEndSignal(std::function<void()> end)
{
    endHandler = std::move(end);
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        endNow();
    });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace qd
