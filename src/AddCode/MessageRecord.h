#pragma once
// The message record the dialog writes, and what the dialog shows for one.
#include "DateForms.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qd {

enum class Recurrence { None, Daily, Weekly, Monthly, Yearly };

// The record for the checked button, taking its parameter from the dialog
// date d: "N"/"Y" the date text, "W" the abbreviated weekday, "M" the month.
QString messageRecord(Recurrence kind, QDate d, const QString &text, const DateForms &forms);

// How a record opens in the dialog. The calendar moves to date when it is
// set, or to month (keeping its day and year) when that is set; otherwise it
// stays where it is.
struct DialogFill {
    Recurrence kind = Recurrence::None;
    std::optional<QDate> date;
    std::optional<int> month;
    QString text;
};

// Throws QuilldayError when an "N" or "Y" date or an "M" month does not
// convert; nullopt for a record of unknown kind.
std::optional<DialogFill> dialogFill(QStringView rawLine, const DateForms &forms);

} // namespace qd
