#pragma once
// The messages as an iCalendar file (RFC 5545): one all-day event per message
// that falls on at least one date, repeating exactly on the dates the
// evaluation lists it.
#include "DateForms.h"
#include "Rule.h"
#include "RawLines.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <optional>
#include <vector>

namespace qd {

// How one record repeats: its first date on or after 1 January of year 1
// (the first date a date text can hold, so the calendar has every date the
// window has) and the RRULE value, empty for a single date.
struct EventRule {
    QDate start;
    QByteArray rrule;
};

// nullopt for a rule that falls on no date: an "N" date written in another
// form, a "W" that names no weekday, an "M" that is not a month number as the
// evaluation compares it ("05", " 5", "13"). (A record of unknown kind, or
// whose "M" or "Y" parameter does not convert, has no rule at all.)
std::optional<EventRule> eventRuleOf(const Rule &rule, const DateForms &forms);

struct IcsCalendar {
    QByteArray bytes;         // UTF-8, CR LF line ends, folded at 75 octets
    std::vector<int> leftOut; // the raw lines that became no event
};

// stamp is the DTSTAMP of every event (converted to UTC).
IcsCalendar exportIcs(const RawLines &lines, const DateForms &forms, const QDateTime &stamp);

} // namespace qd
