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
GeneratedFiles generateMessages(int n, QDate date, bool quiet, unsigned seed = 20260514);

} // namespace qdbench
