#pragma once
// The entries of the notification module (NotifyMain.cpp): the day's
// desktop notification and the daily reminder's command, which need Qt
// D-Bus, loaded by the program (NotifyCommand.cpp) only for --notify and
// --daily. Nothing thrown crosses between them: what failed comes back as
// text.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#define QUILLDAY_NOTIFY_EXPORT __attribute__((visibility("default")))
#define QUILLDAY_NOTIFY_ENTRY "quilldayNotify"
#define QUILLDAY_DAILY_ENTRY "quilldayDaily"

namespace qd {

// How a notification ended for the program.
struct NotifyOutcome {
    QString error;        // not empty: it could not be sent, and why
    bool openWindow = false; // the user took "Open Quillday"
    QString activationToken; // handed over with that action; may be empty
};

// What a command prints and its exit code.
struct ModuleCommandOutput {
    int code = 0;
    QString out;
    QString err;
};

} // namespace qd

extern "C" {
// Sends the notification of texts, the messages that fall on date, and
// waits while it can be acted on.
using QuilldayNotify = void (*)(const QStringList &texts, QDate date, QDate today, qd::NotifyOutcome &outcome);
// "--daily WORD" with the arguments after --daily; program is what the
// reminder's service runs.
using QuilldayDaily = void (*)(const QStringList &arguments, const QString &program, const QDateTime &now,
                               qd::ModuleCommandOutput &output);
}
