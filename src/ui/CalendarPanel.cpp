// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalendarPanel.h"

#include "Guard.h"
#include "PlainWidgets.h"

#include <QLabel>
#include <QPushButton>

namespace qd {

// Builds a calendar with its labels and four step buttons at fixed pixel places, and keeps the
// texts around it in line with its date. The calendar holds the only date: a step button asks it
// for a new month or year, and showDate reads the result back. Labels and buttons start blank, so
// showDate has to run once after construction and again after each change of date. The prompter is
// kept by reference and must outlive the panel.
CalendarPanel::CalendarPanel(QDate today, Names names, const char *dateLabelName, Prompter &prompter,
                             QWidget *parent)
    : QFrame(parent)
    , m_prompter(prompter)
{
    const bool inside = names == Names::Inside;
    setObjectName(QStringLiteral("CalVis"));
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setLineWidth(2);
    // Opaque: on the Today page it covers the information panel and part of
    // the day's messages.
    setAutoFillBackground(true);
    // With names the day name ends at 32 + 168 + 25 = 225, the bottom edge; without them the
    // buttons end at 8 + 160 + 25 = 193, 8 pixels above it.
    resize(281, inside ? 225 : 201);

    const int top = inside ? 32 : 8; // the calendar's top; the rest follows it
    if (inside)
        m_monthName = makeLabel(this, "MonthNameDisp", QRect(16, 8, 257, 25), QString(), true);
    m_calendar = new MonthCal(today, this);
    m_calendar->setObjectName(QLatin1String(inside ? "Cal" : "ACal"));
    m_calendar->setGeometry(8, top, 265, 137);
    makeLabel(this, "Label4", QRect(8, top + 136, 71, 16), QStringLiteral("Go to month"));
    makeLabel(this, "Label5", QRect(192, top + 136, 62, 16), QStringLiteral("Go to year"));
    m_dateText = makeLabel(this, dateLabelName, QRect(8, top + 142, 265, 27), QString(), true);
    if (inside)
        m_dayName = makeLabel(this, "DayNameDisp", QRect(8, top + 168, 265, 25), QString(), true);
    // The buttons overlap the date text and the day name. Qt stacks later siblings on top, so they
    // must be made after both labels to stay visible and clickable.
    m_monthBack = makeButton(this, "DecMonth", QRect(8, top + 160, 41, 25), QString());
    m_monthOn = makeButton(this, "IncMonth", QRect(48, top + 160, 41, 25), QString());
    m_yearBack = makeButton(this, "DecYear", QRect(192, top + 160, 41, 25), QString());
    m_yearOn = makeButton(this, "IncYear", QRect(232, top + 160, 43, 25), QString());

    setTabOrder(m_calendar, m_monthBack);
    setTabOrder(m_monthBack, m_monthOn);
    setTabOrder(m_monthOn, m_yearBack);
    setTabOrder(m_yearBack, m_yearOn);

    // The inner lambdas copy the handler because they run long after wire has returned.
    auto wire = [this](QPushButton *button, void (CalendarPanel::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(m_prompter, [this, handler] { (this->*handler)(); }); });
    };
    wire(m_monthBack, &CalendarPanel::onMonthBackClicked);
    wire(m_monthOn, &CalendarPanel::onMonthOnClicked);
    wire(m_yearBack, &CalendarPanel::onYearBackClicked);
    wire(m_yearOn, &CalendarPanel::onYearOnClicked);
}

void CalendarPanel::showDate(const DateForms &forms)
{
    const QDate date = m_calendar->date();
    setLabelText(m_dateText, forms.dateText(date));
    if (m_monthName)
        setLabelText(m_monthName, forms.longMonthName(date.month()));
    if (m_dayName)
        setLabelText(m_dayName, forms.longDayName(DateForms::weekdayOf(date)));
    // The month buttons name the month they go to, "-" where it would leave
    // the year; the year buttons the year.
    m_monthBack->setText(date.month() == 1 ? QStringLiteral("-") : QString::number(date.month() - 1));
    m_monthOn->setText(date.month() == 12 ? QStringLiteral("-") : QString::number(date.month() + 1));
    m_yearBack->setText(QString::number(date.year() - 1));
    m_yearOn->setText(QString::number(date.year() + 1));
}

// Nothing is checked here: in January this asks for month 0, in December the next one asks for 13,
// and the calendar decides.
void CalendarPanel::onMonthBackClicked() { m_calendar->setMonth(m_calendar->month() - 1); }
void CalendarPanel::onMonthOnClicked() { m_calendar->setMonth(m_calendar->month() + 1); }
void CalendarPanel::onYearBackClicked() { m_calendar->setYear(m_calendar->year() - 1); }
void CalendarPanel::onYearOnClicked() { m_calendar->setYear(m_calendar->year() + 1); }

} // namespace qd
