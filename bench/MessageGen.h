// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Realistic message files for the benchmarks, with the same rules written
// for remind so the two programs can be timed on equal work.
#include <QByteArray>
#include <QDate>

namespace qdbench {

struct GeneratedFiles {
    QByteArray quillday; // Windows-1252 bytes, byte 135 between the fields, CR LF
    QByteArray remind;   // the same rules as REM lines
    int dueOnDate = 0;   // how many records fall on the chosen date
};

// n records of every kind, mostly one-off dates and a few anniversaries, with
// only a handful of daily, weekly and monthly ones, so that a day has a
// handful of matches. With quiet set, no record falls on `date` (no daily
// ones at all), which is the /QNM case. Dates are written "dd/MM/yyyy".
// withExtras in a hundred records get fields of the richer rules after their
// text, as fits their kind: notice= on one-off dates (and an until= after
// them), since= and notice= on anniversaries, nth= or every=2w on weekly
// ones, every=Nd on daily ones and until= on monthly ones; a third of the
// repeating ones also a notice=. The remind twin keeps the five kinds' rules.
GeneratedFiles generateMessages(int n, QDate date, bool quiet, unsigned seed = 20260514, int withExtras = 0);

} // namespace qdbench
