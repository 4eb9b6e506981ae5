// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which messages fall on a date, which give notice of a later date, and how
// each is listed.
#include "DateForms.h"
#include "RawLines.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qd {

struct ListedLine {
    QString display;
    int raw; // the line of the message file this display line was built from
};

// A message due a few days after the date, shown on it by its notice=.
struct Notice {
    QString text; // as shown on the date it is due (a counted anniversary with its count)
    int daysLeft; // 1 to 31
    int raw;      // its line of the message file
};

// A record whose further fields do not read. It is listed, and falls on the
// dates of its kind and parameter alone, with no notice: a reminder rather
// shows than hides.
struct RecordProblem {
    int raw;
    QString text; // why, naming the field
};

struct Evaluation {
    std::vector<ListedLine> listed;
    // Texts of the records that fall on the date, in file order, as shown (a
    // counted anniversary with its count).
    QStringList matches;
    std::vector<int> matchRaws; // the raw line of each of matches
    // The notices of later dates, the nearest first, then in file order. A
    // record that falls on the date gives no notice on it.
    std::vector<Notice> notices;
    std::vector<RecordProblem> problems; // in file order
    // Set when a record's parameter did not convert; listing and matching stop
    // at that record, the raw lines themselves are untouched.
    std::optional<QString> error;
    int errorRaw = -1; // the raw line of that record
};

// Whether the date has something to show: a message that falls on it or a
// notice. This is what /QNM and the login start ask.
inline bool somethingToShow(const Evaluation &ev) { return !ev.matches.isEmpty() || !ev.notices.empty(); }

// How a notice is shown: "tomorrow: Dentist", "in 3 days: Dentist".
QString noticeLine(const Notice &notice);

// Deferred leaves every display text empty and only notes the raw line of
// each listed record: a list that shows a few lines at a time builds them
// when asked (displayLine), instead of one text per record on every read.
// None lists nothing: only which records fall on the date (and an error).
enum class Listing { Build, Deferred, None };

Evaluation evaluate(const RawLines &rawLines, QDate date, const DateForms &forms,
                    Listing listing = Listing::Build);
Evaluation evaluate(const QStringList &rawLines, QDate date, const DateForms &forms,
                    Listing listing = Listing::Build);
// The same over the message file at path, read block by block without
// keeping its lines; with enough set, reading stops once that many records
// fell on the date or gave notice (the rest of the file unread, its errors
// unknown).
// Throws QuilldayError when the file cannot be read.
Evaluation evaluateFile(const QString &path, QDate date, const DateForms &forms, Listing listing = Listing::None,
                        qsizetype enough = -1);

// What each of a run of dates has to show, the records read once for all of
// them.
struct EvaluatedDay {
    QDate date;
    QStringList matches;
    std::vector<int> matchRaws; // the raw line of each of matches
    std::vector<Notice> notices;
};
struct DaysEvaluation {
    std::vector<EvaluatedDay> days; // each date from the first, also those with nothing
    std::vector<RecordProblem> problems;
    // As for one date: the records from the one in error on are on no date.
    std::optional<QString> error;
    int errorRaw = -1;
};
// count dates from first, none after 31 December 9999.
DaysEvaluation evaluateDays(const RawLines &rawLines, QDate first, int count, const DateForms &forms);

// The display line of one record, or nullopt for a record of unknown kind.
// Throws QuilldayError when an "M" or "Y" parameter does not convert.
std::optional<QString> displayLine(QByteArrayView rawLine, const DateForms &forms);
std::optional<QString> displayLine(QStringView rawLine, const DateForms &forms);

} // namespace qd
