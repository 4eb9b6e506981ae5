// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two options of a start, read once from its arguments; the session's
// start-up and the login start's dry run both decide with this value.
#include <QString>
#include <QStringList>

namespace qd {

struct StartOptions {
    bool quitIfNothingDue = false; // "/QNM"
    bool quitIfRanToday = false;   // "/P"

    // "/QNM" and "/P" in any letter case; anything else is ignored.
    static StartOptions fromArguments(const QStringList &arguments);

    bool any() const { return quitIfNothingDue || quitIfRanToday; }
    // Whether the options end the program before its window shows: "/QNM"
    // when today has nothing to show (no message falls on it and none gives
    // notice: somethingToShow), "/P" when today's date text equals the date
    // of the last normal quit.
    bool endStart(bool somethingToShow, const QString &todayText, const QString &passiveDate) const
    {
        return (quitIfNothingDue && !somethingToShow) || (quitIfRanToday && todayText == passiveDate);
    }
};

} // namespace qd
