// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calendar panel of both windows: the month calendar, the date as text,
// "Go to month" and "Go to year" with their step buttons, and on the Today
// page the names of the month and the weekday above and below. The dialog
// shows the month's name outside its panel, so its panel has no names and
// everything in it sits 24 pixels higher.
#include "DateForms.h"
#include "MonthCal.h"
#include "Seams.h"

#include <QFrame>
#include <array>

class QLabel;
class QPushButton;

namespace qd {

class CalendarPanel : public QFrame {
    Q_OBJECT
public:
    enum class Names { Inside, None };

    // dateLabelName: the object name of the date label ("CurDateDisp" on the
    // Today page, "CalDateDisp" in the dialog).
    CalendarPanel(QDate today, Names names, const char *dateLabelName, Prompter &prompter, QWidget *parent);

    // The labels and step captions for the calendar's date.
    void showDate(const DateForms &forms);

    MonthCal *calendar() const { return m_calendar; }
    // The month and year steps (DecMonth, IncMonth, DecYear, IncYear), in
    // the keyboard order after the calendar.
    std::array<QPushButton *, 4> steps() const { return {m_monthBack, m_monthOn, m_yearBack, m_yearOn}; }

private:
    // The step buttons set one element of the calendar under its rules; the
    // calendar's own change notice does the refresh. A refused step shows the
    // calendar's error.
    void onMonthBackClicked();
    void onMonthOnClicked();
    void onYearBackClicked();
    void onYearOnClicked();

    Prompter &m_prompter;
    MonthCal *m_calendar = nullptr;
    QLabel *m_monthName = nullptr; // null without names
    QLabel *m_dateText = nullptr;
    QLabel *m_dayName = nullptr; // null without names
    QPushButton *m_monthBack = nullptr, *m_monthOn = nullptr, *m_yearBack = nullptr, *m_yearOn = nullptr;
};

} // namespace qd
