// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages as an iCalendar file (RFC 5545): one all-day event per message
// that falls on at least one date, repeating exactly on the dates the
// evaluation lists it (RRULE with INTERVAL, BYDAY=2TU or -1FR, UNTIL), with
// an alarm (VALARM, TRIGGER:-PnD) for a notice. What iCalendar has no
// property for goes into properties of Quillday's own, which other programs
// ignore and the import reads back:
//   X-QUILLDAY-OPEN-START:TRUE  the message repeats before DTSTART too
//   X-QUILLDAY-DATE;VALUE=DATE  a "Y" message's own date, year and all
//   X-QUILLDAY-SINCE            a counted anniversary's year; SUMMARY and the
//                               alarm's DESCRIPTION carry the text without a count
#include "DateForms.h"
#include "Rule.h"
#include "RawLines.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <optional>
#include <vector>

namespace qd {

// How one record repeats: the RRULE value, empty for a single date, and its
// start. A repeating record with a start of its own (from=) starts on its
// first date from there; any other starts on its first date on or after
// `from`, so that it has every date from then on that the window lists it
// on; a calendar that reads it spends time and room on each occurrence from
// the start, so `from` is not far back. A single date keeps its own date,
// also when it is earlier.
struct EventRule {
    QDate start;
    QByteArray rrule;
    // It also falls on its dates before start (the export chose start).
    bool openStart = false;
};

// nullopt for a rule that falls on no date: an "N" date written in another
// form, a "W" that names no weekday, an "M" that is not a month number as the
// evaluation compares it ("05", " 5", "13"), a rule that ends (until=) before
// it begins; and for a repeating one that falls on no date from its start to
// the end of year 9999. (A record of unknown kind, or whose "M" or "Y"
// parameter does not convert, has no rule at all.) A record whose further
// fields do not read repeats as its kind and parameter alone, as the
// evaluation lists it.
std::optional<EventRule> eventRuleOf(const Rule &rule, const DateForms &forms, QDate from);

struct IcsCalendar {
    QByteArray bytes;         // UTF-8, CR LF line ends, folded at 75 octets
    std::vector<int> leftOut; // the raw lines that became no event
};

// stamp is the DTSTAMP of every event (converted to UTC); from as in eventRuleOf.
IcsCalendar exportIcs(const RawLines &lines, const DateForms &forms, const QDateTime &stamp, QDate from);

} // namespace qd
