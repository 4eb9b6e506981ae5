// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// iCalendar events (RFC 5545) as message records: each event that one of
// Quillday's rules expresses becomes the record the message dialog writes
// for it (recordFor, with the fields of RuleExtras.h); every other event is
// refused with the line and the part that no rule expresses. The date is
// what counts: a timed event is a message on its date, as the file writes
// it; a time of day, a time zone and an event's end (other than an all-day
// event of several days) play no part.
//
// What becomes what:
//   no RRULE                        "N" (all-day over several days: "D"
//                                   with from= and until=)
//   FREQ=DAILY [INTERVAL=N]         "D" [every=Nd]; with BYMONTH=m, "M"
//   FREQ=WEEKLY [INTERVAL=N] with one weekday
//                                   "W" [every=Nw]
//   FREQ=MONTHLY BYDAY=2TU / -1FR [INTERVAL=N]
//                                   "W" nth= [every=Nm]; BYDAY=TU alone, "W"
//   FREQ=MONTHLY [BYMONTHDAY=d] [INTERVAL=N]
//                                   "D" every=Nm from the first such date
//   FREQ=YEARLY [BYMONTH=m] [BYMONTHDAY=d] [INTERVAL=N]
//                                   "Y" [every=Ny]
//   UNTIL, COUNT                    until= (COUNT as the date of the last)
//   VALARM TRIGGER -PnD, -PnW, or a time that falls days before
//                                   notice= (the alarm furthest ahead)
// A repeating event starts at DTSTART (from=), unless Quillday's own export
// marked it as repeating before its start (X-QUILLDAY-OPEN-START), and the
// export's X-QUILLDAY-DATE and X-QUILLDAY-SINCE give a "Y" record its year
// and a counted anniversary: an export imported again gives back the
// records the dialog writes.
#include "DateForms.h"
#include "IcsReader.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace qd {

struct ImportedEvent {
    int line;       // of its BEGIN:VEVENT
    QString record; // as the message file holds it
};

struct RefusedEvent {
    int line;        // of the part that no rule expresses, else of BEGIN:VEVENT
    QString summary; // as the event has it
    QString reason;  // names that part
};

struct IcsImport {
    std::vector<ImportedEvent> records; // in the order of the file
    std::vector<RefusedEvent> refused;
};

// An event left out, as the user is told it: `where: "SUMMARY": reason`,
// without the summary's part for an event that has none.
QString eventProblem(const QString &where, const QString &summary, const QString &reason);

// Every VEVENT of the file. Throws QuilldayError when the bytes are no
// iCalendar file.
IcsImport importIcs(const QByteArray &ics, const DateForms &forms);
// The same for a file already read (readIcs, IcsReader.h).
IcsImport importIcs(const std::vector<IcsComponent> &top, const DateForms &forms);

} // namespace qd
