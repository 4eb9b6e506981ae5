// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The days --list and --upcoming print, for scripts and status bars: one
// JSON document or tab-separated values, each message with its text as
// shown on the day, its rule as the Add/Remove page's display line shows it,
// and its line in the message file; notices marked as such.
#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <vector>

namespace qd {

struct AgendaMessage {
    QString text;     // as shown on the day (a counted anniversary with its count)
    QString rule;     // the display line without its text: "[W] (Mon)", "[Y] (01/05/1986) since 1986"
    int line = 0;     // from 1
    int daysLeft = 0; // a notice: the days to its date; 0 for the day's own message
};

struct AgendaDay {
    QDate date;
    QString weekday; // the locale's long name, as the text output shows it
    std::vector<AgendaMessage> messages;
};

// {"days": [{"date": "2025-05-01", "weekday": "Thursday", "messages":
// [{"text": ..., "rule": ..., "line": 3, "notice": false}, {..., "notice":
// true, "daysLeft": 3}]}]}, UTF-8, with a line end.
QByteArray agendaJson(const std::vector<AgendaDay> &days);

// A heading line, then one line per message: date, weekday, "message" or
// "notice", days left (0 for a message), line, rule, text. A tab, a line end
// or a backslash in a field is written \t, \n, \r or \\.
QString agendaTsv(const std::vector<AgendaDay> &days);

// How --upcoming --all-days marks a day with nothing on it, in the locale's
// language where the program knows its words, else in English.
QString nothingOnTheDay(const QLocale &locale);

} // namespace qd
