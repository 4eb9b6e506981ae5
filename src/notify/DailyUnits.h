// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The systemd user units of the daily reminder: a timer that fires at the
// chosen time each day, also at wake-up after a time missed while the
// computer slept or was off, and the service it starts, which runs the
// program with --notify. Their names, texts and the mark that tells them
// from units of the user's own. Qt Core only.
#include <QByteArray>
#include <QString>
#include <QTime>

#include <optional>

namespace qd::notify {

// <AppId>-daily.timer and <AppId>-daily.service.
QString dailyTimerName();
QString dailyServiceName();

// $XDG_CONFIG_HOME/systemd/user (configHomePath(): $HOME/.config stands in
// for an unusable XDG_CONFIG_HOME). Throws QuilldayError when no home folder
// is known.
QString userUnitFolder();

// The first line of every unit written here. A unit of one of the names
// without it is the user's own and is never changed or removed.
QByteArray ownUnitMark();
bool isOwnUnit(const QByteArray &unit);

// The ExecStart value that runs program (made absolute) with --notify: the
// path in double quotes when it holds anything but letters, digits and
// / . _ + -, and a % doubled (systemd's specifiers). Throws QuilldayError for
// a path that systemd starts no program by: one with a quote, a backslash or
// a control character.
QString execStartValue(const QString &program);

QByteArray timerText(QTime at);
// Throws as execStartValue does.
QByteArray serviceText(const QString &program);

// "HH:MM" (or "H:MM"), 00:00 to 23:59; nothing for anything else.
std::optional<QTime> parseTimeOfDay(const QString &text);

// The time of day of a timer written by timerText; nothing when it has none.
std::optional<QTime> timerTime(const QByteArray &timer);

} // namespace qd::notify
