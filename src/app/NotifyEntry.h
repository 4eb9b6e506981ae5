// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <functional>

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

// What to send, and whether to wait on it.
struct NotifyRequest {
    QStringList texts; // the messages that fall on date
    QDate date;
    QDate today;
    // False: sent without its action and not waited on, for a window that
    // opens beside it.
    bool wait = true;
    // Called once it is sent, before the wait; it throws nothing.
    std::function<void()> sent;
};

// What a command prints and its exit code.
struct ModuleCommandOutput {
    int code = 0;
    QString out;
    QString err;
};

} // namespace qd

extern "C" {
// Sends the notification of the request and, when it asks, waits while it
// can be acted on.
using QuilldayNotify = void (*)(const qd::NotifyRequest &request, qd::NotifyOutcome &outcome);
// "--daily WORD" with the arguments after --daily; program is what the
// reminder's service runs.
using QuilldayDaily = void (*)(const QStringList &arguments, const QString &program, const QDateTime &now,
                               qd::ModuleCommandOutput &output);
}
