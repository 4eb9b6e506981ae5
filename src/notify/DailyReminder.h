// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The daily reminder: "--daily HH:MM" writes the systemd user timer and
// service (DailyUnits.h) and enables the timer; "--daily off" disables and
// removes them; "--daily status" says the time and the next run. Only units
// that carry the program's mark are ever written over or removed. Qt Core
// only.
#include "Systemctl.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace qd::notify {

// What a command prints and its exit code: 0 done, 1 failed (err says why),
// 2 a bad command line. The lines on err begin with "quillday: ".
struct CommandOutput {
    int code = 0;
    QString out;
    QString err;
};

struct DailySetup {
    QString unitFolder;  // where the units go (userUnitFolder())
    QString program;     // the program the service runs, an absolute path
    QDateTime now;       // for the next run when no user manager can say it
    Systemctl systemctl; // runSystemctl, or a test's stand-in
};

CommandOutput turnDailyOn(QTime at, const DailySetup &setup);
CommandOutput turnDailyOff(const DailySetup &setup);
CommandOutput dailyStatus(const DailySetup &setup);

// The shell command "--daily WORD": arguments are what follows --daily,
// one of HH:MM, off and status (in any letter case).
CommandOutput runDailyCommand(const QStringList &arguments, const DailySetup &setup);

// The same on the user's own unit folder (userUnitFolder()) with the real
// systemctl; a missing home folder is a failure (1).
CommandOutput runDailyCommand(const QStringList &arguments, const QString &program, const QDateTime &now);

// The time of the daily reminder set in unitFolder: that of the program's
// own timer; nothing when there is none (off, or a unit of the user's own).
std::optional<QTime> dailyReminderTime(const QString &unitFolder);

// The next time at of the day from now (today when it is still to come,
// else tomorrow), as the status prints it: "Tue 2026-12-22 08:30:00 UTC".
QString nextRunText(QTime at, const QDateTime &now);

} // namespace qd::notify
