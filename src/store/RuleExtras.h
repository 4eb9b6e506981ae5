// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The richer rules: what a message record says beyond its kind and
// parameter, in fields after its text. Each such field is "tag=value", in
// any order; a field of any other form, or with a tag not listed here, is
// none of the record's rule: it stays in the line byte for byte and is
// ignored. Dates are written yyyy-MM-dd whatever the locale, so that a file
// reads the same on every machine.
//
//   every=N<unit>  every N days (d, on a D record), weeks (w, on a W record),
//                  months (m: on a D record on the day of the month of
//                  from=, or on a W record with nth=) or years (y, on a Y
//                  record), counted from from=, which it needs
//   from=DATE      the first date counted: no date before it
//   nth=1..4|last  on a W record: only the first to fourth, or the last,
//                  such weekday of each month
//   until=DATE     no date after it
//   notice=N       1 to 31: shown on each of the N days before a date
//   since=YEAR     on a Y record: a counted anniversary, its text shown with
//                  the years since then; no date before that year
//
// Every tag only takes dates away from the record's kind and parameter (a
// notice adds days before a date, not dates), so a program that reads the
// kind and parameter alone lists the message on every date the richer rule
// gives, and on more.
#include "DateForms.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

namespace qd {

enum class RuleKind; // Rule.h

// What the further fields of a record did for its rule.
enum class ExtrasState : char {
    None,  // no field with a tag of the list above: the kind and parameter alone
    Valid, // the extras hold them
    Bad,   // one does not read: the kind and parameter alone, and the record is reported
};

enum class EveryUnit : char { None = 0, Days = 'd', Weeks = 'w', Months = 'm', Years = 'y' };

inline constexpr int LastWeekOfMonth = -1; // nth=last
inline constexpr int MaxEvery = 9999;
inline constexpr int MaxNotice = 31;

struct RuleExtras {
    int every = 0; // 0: no every=
    EveryUnit unit = EveryUnit::None;
    QDate from;    // null: none
    QDate until;   // null: none
    int nth = 0;   // 1 to 4, LastWeekOfMonth; 0: none
    int notice = 0;
    int since = 0; // a year; 0: none

    bool isEmpty() const { return *this == RuleExtras(); }
    bool operator==(const RuleExtras &) const = default;
};

struct ExtrasReading {
    RuleExtras extras;
    // Set when a field with one of the tags above does not read (a bad
    // value, a tag given twice, a tag the kind does not take, every= without
    // from=): the text says which field and why, and the record then acts as
    // its kind and parameter alone.
    std::optional<QString> problem;
};

// The fields after a record's text (RecordView::further()) for a rule of
// kind.
ExtrasReading readExtras(RuleKind kind, QByteArrayView further);
// The same, into extras, without the why: for the evaluation's loop.
ExtrasState readExtrasInto(RuleKind kind, QByteArrayView further, RuleExtras &extras);

// The fields for extras, each after a separator, in the order of the list
// above, ready to follow the text: "\u2021every=2w\u2021from=2027-01-05".
QString extrasFields(const RuleExtras &extras);

// Each further field that names no tag above, as stored, with the separator
// before it: what a rewritten record keeps after its own fields.
QByteArray otherFields(QByteArrayView further);
// The further fields that name a tag above, as stored, with a blank
// between them: how a record whose extras do not read is listed.
QString extrasAsStored(QByteArrayView further);

// The brief form the Add/Remove page shows between the rule and the text:
// "2nd", "every 10 days from 05/01/2027", "until 30/06/2027", "since 1986",
// "notice 3 days"; dates in the locale's date text. Empty for no extras.
QString extrasBrief(const RuleExtras &extras, const DateForms &forms);

// The field of a date, yyyy-MM-dd, and its reading.
QString fieldDate(QDate date);
std::optional<QDate> readFieldDate(QByteArrayView text);

} // namespace qd
