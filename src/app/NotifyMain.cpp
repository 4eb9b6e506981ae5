// The notification module: the desktop notification of a day and the daily
// reminder's systemd units, with Qt D-Bus, loaded by the program only for
// the commands that need them (see NotifyEntry.h).
#include "DailyReminder.h"
#include "Error.h"
#include "NotificationClient.h"
#include "NotifyEntry.h"

#include <QCoreApplication>
#include <QLocale>

#include <optional>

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

} // namespace

extern "C" QUILLDAY_NOTIFY_EXPORT void quilldayNotify(const QStringList &texts, QDate date, QDate today,
                                                      qd::NotifyOutcome &outcome)
{
    CommandApplication app;
    qd::notify::NotificationClient client;
    try {
        const std::optional<qd::notify::Response> response =
            qd::notify::notifyDay(client, texts, date, today, QLocale());
        if (response == qd::notify::Response::Opened) {
            outcome.openWindow = true;
            outcome.activationToken = client.activationToken();
        } else if (response == qd::notify::Response::TimedOut) {
            // No one is left to answer its action.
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
