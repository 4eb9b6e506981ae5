#include "CalendarPanel.h"

#include "Guard.h"
#include "PlainWidgets.h"

#include <QLabel>
#include <QPushButton>

namespace qd {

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
    resize(281, inside ? 225 : 201);

    const int top = inside ? 32 : 8; // the calendar's top; the rest follows it
    if (inside)
        MonthNameDisp = makeLabel(this, "MonthNameDisp", QRect(16, 8, 257, 25), QString(), true);
    Cal = new MonthCal(today, this);
    Cal->setObjectName(QLatin1String(inside ? "Cal" : "ACal"));
    Cal->setGeometry(8, top, 265, 137);
    Label4 = makeLabel(this, "Label4", QRect(8, top + 136, 71, 16), QStringLiteral("Go to month"));
    Label5 = makeLabel(this, "Label5", QRect(192, top + 136, 62, 16), QStringLiteral("Go to year"));
    DateDisp = makeLabel(this, dateLabelName, QRect(8, top + 142, 265, 27), QString(), true);
    if (inside)
        DayNameDisp = makeLabel(this, "DayNameDisp", QRect(8, top + 168, 265, 25), QString(), true);
    DecMonth = makeButton(this, "DecMonth", QRect(8, top + 160, 41, 25), QString());
    IncMonth = makeButton(this, "IncMonth", QRect(48, top + 160, 41, 25), QString());
    DecYear = makeButton(this, "DecYear", QRect(192, top + 160, 41, 25), QString());
    IncYear = makeButton(this, "IncYear", QRect(232, top + 160, 43, 25), QString());

    setTabOrder(Cal, DecMonth);
    setTabOrder(DecMonth, IncMonth);
    setTabOrder(IncMonth, DecYear);
    setTabOrder(DecYear, IncYear);

    auto wire = [this](QPushButton *button, void (CalendarPanel::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(m_prompter, [this, handler] { (this->*handler)(); }); });
    };
    wire(DecMonth, &CalendarPanel::DecMonthClick);
    wire(IncMonth, &CalendarPanel::IncMonthClick);
    wire(DecYear, &CalendarPanel::DecYearClick);
    wire(IncYear, &CalendarPanel::IncYearClick);
}

void CalendarPanel::showDate(const DateForms &forms)
{
    const QDate date = Cal->date();
    setLabelText(DateDisp, forms.dateText(date));
    if (MonthNameDisp)
        setLabelText(MonthNameDisp, forms.longMonthName(date.month()));
    if (DayNameDisp)
        setLabelText(DayNameDisp, forms.longDayName(DateForms::weekdayOf(date)));
    // The month buttons name the month they go to, "-" where it would leave
    // the year; the year buttons the year.
    DecMonth->setText(date.month() == 1 ? QStringLiteral("-") : QString::number(date.month() - 1));
    IncMonth->setText(date.month() == 12 ? QStringLiteral("-") : QString::number(date.month() + 1));
    DecYear->setText(QString::number(date.year() - 1));
    IncYear->setText(QString::number(date.year() + 1));
}

void CalendarPanel::DecMonthClick() { Cal->setMonth(Cal->month() - 1); }
void CalendarPanel::IncMonthClick() { Cal->setMonth(Cal->month() + 1); }
void CalendarPanel::DecYearClick() { Cal->setYear(Cal->year() - 1); }
void CalendarPanel::IncYearClick() { Cal->setYear(Cal->year() + 1); }

} // namespace qd
