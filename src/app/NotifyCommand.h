// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `quillday --notify` and `quillday --daily` for the program: the
// notification module loaded and run, and the window started in the
// process's place once the user takes "Open Quillday". Qt Core only.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace qd {

// Sends the notification of texts, the messages that fall on date, and
// waits while it can be acted on; returns the exit code, 0, once it was
// closed, its service left the bus or the wait's bound passed (it is then
// taken off the desktop: no one would answer its action). When the user
// takes "Open Quillday", the process becomes a normal start of program (see
// startWindowInstead, with windowArguments) and this does not return.
// Throws QuilldayError when the notification cannot be sent or the window
// cannot be started.
int notifyAndWait(const QString &program, const QStringList &texts, QDate date, QDate today,
                  const QStringList &windowArguments);

// The login start's notification (LoginStart.h) in the window's place: sent,
// then counted() (the day's start, see countLoginStart), then the wait as
// notifyAndWait waits; "Open Quillday" starts program with windowArguments.
// Throws QuilldayError when it cannot be sent: the window opens instead.
int notifyAtLogin(const QString &program, const QStringList &texts, QDate today, const QStringList &windowArguments,
                  const std::function<void()> &counted);

// The login start's notification beside the window: sent without its
// action, and not waited on. Throws QuilldayError when it cannot be sent.
void notifyBesideWindow(const QStringList &texts, QDate today);

// "--daily HH:MM|off|status" (arguments: what follows --daily), whose
// service runs program with --notify; returns the exit code.
int runDaily(const QStringList &arguments, const QString &program, QTextStream &out, QTextStream &err);

// Replaces this process with program started with arguments (none, or the
// window's --data-dir), as the desktop's menu starts it, so that its window
// opens as on any start; the window gets the activation token of the click
// that asked for it (empty: none) in the variables Wayland and X11 read it
// from. Throws QuilldayError when program cannot be started.
void startWindowInstead(const QString &program, const QStringList &arguments, const QString &activationToken);

} // namespace qd
