// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For a case that runs the real program, which reads the clock itself: what
// the case sees must all be seen on one day, also when the suite runs across
// midnight. Qt Core only.
#include <QDate>

namespace qd::testing {

// Calls observe(today) with the date of the real clock, and returns that
// date when it was still the date once observe returned. When midnight came
// in between, observe runs once more on the new day; an invalid date means
// the date changed during that run too (the clock is being set).
//
// observe gathers what the case checks and checks nothing itself, so that
// the first run, on the day that ended, leaves no failure behind.
template <class Observe>
QDate onOneDay(Observe observe)
{
    for (int run = 0; run < 2; ++run) {
        const QDate day = QDate::currentDate();
        observe(day);
        if (QDate::currentDate() == day)
            return day;
    }
    return QDate();
}

} // namespace qd::testing
