// SPDX-License-Identifier: GPL-3.0-or-later
// The notification module: the desktop notification of a day and the daily
// reminder's systemd units, with Qt D-Bus, loaded by the program only for
// the commands that need them (see NotifyEntry.h).
#include "DailyReminder.h"
#include "Error.h"
#include "NotificationClient.h"
#include "NotifyEntry.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The application object of one command: the wait for the user runs its
// event loop, and systemctl runs as a QProcess.
class CommandApplication {
public:
    CommandApplication() : m_app(m_argc, m_argv) {}

private:
    int m_argc = 1;
    char m_name[9] = "quillday";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
};

// The end of the session (SIGTERM), a closed terminal (SIGHUP) or Ctrl-C
// (SIGINT) end the wait for the user, so that the notification is taken off
// the desktop rather than left with an action no one answers. The handlers
// go with the process image when the window starts in its place.
class EndSignalsEndTheWait {
public:
    EndSignalsEndTheWait()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            m_signalled = true;
            // Every event loop of the thread: the wait runs one of its own.
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = &noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }
    ~EndSignalsEndTheWait()
    {
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signal, SIG_DFL);
        m_notifier.reset();
        for (int &fd : s_pipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    EndSignalsEndTheWait(const EndSignalsEndTheWait &) = delete;
    EndSignalsEndTheWait &operator=(const EndSignalsEndTheWait &) = delete;

    bool signalled() const { return m_signalled; }

private:
    // Only a write is safe in a signal handler; the event loop does the rest.
    static void noteSignal(int)
    {
        const int savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
        errno = savedErrno;
    }

    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_signalled = false;
};

} // namespace

extern "C" QUILLDAY_NOTIFY_EXPORT void quilldayNotify(const qd::NotifyRequest &request, qd::NotifyOutcome &outcome)
{
    CommandApplication app;
    EndSignalsEndTheWait endSignals;
    qd::notify::NotificationClient client;
    try {
        std::optional<qd::notify::Notification> notification =
            qd::notify::dayNotification(request.texts, request.date, request.today, QLocale());
        if (!notification)
            return;
        // Beside the window no one would answer "Open Quillday".
        if (!request.wait)
            notification->actions.clear();
        client.send(*notification);
        if (request.sent)
            request.sent();
        if (!request.wait)
            return;
        const qd::notify::Response response = client.waitForResponse();
        if (response == qd::notify::Response::Opened && !endSignals.signalled()) {
            outcome.openWindow = true;
            outcome.activationToken = client.activationToken();
        } else if (response == qd::notify::Response::TimedOut) {
            // No one is left to answer its action: the bound passed, or the
            // process is asked to end.
            client.close();
        }
    } catch (const QuilldayError &e) {
        outcome.error = e.text();
    }
}

extern "C" QUILLDAY_NOTIFY_EXPORT void quilldayDaily(const QStringList &arguments, const QString &program,
                                                     const QDateTime &now, qd::ModuleCommandOutput &output)
{
    CommandApplication app;
    const qd::notify::CommandOutput done = qd::notify::runDailyCommand(arguments, program, now);
    output.code = done.code;
    output.out = done.out;
    output.err = done.err;
}
