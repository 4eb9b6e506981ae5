#pragma once
#include <QString>
#include <QStringList>

namespace qd {

// Whether the options end the program before its window shows. Examined in
// the order given, in any letter case: "/QNM" ends it when today has nothing
// to show (no message falls on it and none gives notice: somethingToShow),
// "/P" when today's date text equals the date of the last normal quit.
// Anything else is ignored.
bool commandLineEnds(const QStringList &arguments, bool somethingToShow, const QString &todayText,
                     const QString &passiveDate);

} // namespace qd
