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

    // The step buttons set one element of the calendar under its rules; the
    // calendar's own change notice does the refresh. A refused step shows the
    // calendar's error.
    void DecMonthClick();
    void IncMonthClick();
    void DecYearClick();
    void IncYearClick();

    MonthCal *Cal = nullptr;
    QLabel *MonthNameDisp = nullptr; // null without names
    QLabel *Label4 = nullptr, *Label5 = nullptr;
    QLabel *DateDisp = nullptr;
    QPushButton *DecMonth = nullptr, *IncMonth = nullptr, *DecYear = nullptr, *IncYear = nullptr;
    QLabel *DayNameDisp = nullptr; // null without names

private:
    Prompter &m_prompter;
};

} // namespace qd
