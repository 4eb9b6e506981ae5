// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dates and names the shell's commands take: a DATE is yyyy-MM-dd, the
// date text the window shows, or a date relative to today (today, tomorrow,
// yesterday, +N and -N days, the next such weekday by its name, English or
// the locale's). Today and the locale's forms are arguments: nothing here
// reads the clock.
#include "DateForms.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qd {

// yyyy-MM-dd, or the date text the window shows.
std::optional<QDate> parseDateArgument(const QString &text, const DateForms &forms);
// Any DATE form, relative ones counted from today.
std::optional<QDate> parseDateArgument(const QString &text, QDate today, const DateForms &forms);

// The weekday (1 Sunday to 7 Saturday) or month (1 to 12) a name gives, in
// any letter case, long or short, English or the locale's (a short name's
// final dot may be left out); nullopt for none.
std::optional<int> weekdayOfName(const QString &name, const DateForms &forms);
std::optional<int> monthOfName(const QString &name, const DateForms &forms);

// The first date after today (today excluded) with that weekday.
QDate nextWeekday(QDate today, int weekday);

} // namespace qd
