// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What falls on the calendar's date, as the last reading of the message file
// gave it: the file's lines as read and their evaluation for that date. A
// copy costs nothing (both parts are shared), so the list that shows it keeps
// one of its own instead of the session's.
#include "Evaluate.h"
#include "RawLines.h"

#include <QDate>
#include <QStringList>
#include <memory>

namespace qd {

struct DayMessages {
    QDate date;
    RawLines lines;
    // Never null: an empty evaluation before the first reading and after a
    // failed one.
    std::shared_ptr<const Evaluation> evaluation = std::make_shared<const Evaluation>();

    // Every line of the file (TotMess), and those that fall on the date.
    int total() const { return int(lines.size()); }
    int due() const { return int(evaluation->matches.size()); }
    // The texts that fall on the date, in file order: the Today page, /QNM
    // and the printout.
    const QStringList &dueTexts() const { return evaluation->matches; }
    // What the Today page shows: the texts that fall on the date, then the
    // notices of later dates, marked with the days left ("in 3 days: ...").
    QStringList pageLines() const
    {
        QStringList lines = dueTexts();
        for (const Notice &notice : evaluation->notices)
            lines << noticeLine(notice);
        return lines;
    }
};

} // namespace qd
