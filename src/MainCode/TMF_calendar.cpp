// The calendar panel of the Today page.
#include "TMF.h"

#include "PlainWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace qd;

void TMF::CalChange()
{
    const QDate date = Cal->date();
    const QString text = m_forms.dateText(date);
    setLabelText(CurDateDisp, text);
    setLabelText(MonthNameDisp, m_forms.longMonthName(date.month()));
    setLabelText(DayNameDisp, m_forms.longDayName(DateForms::weekdayOf(date)));
    DecMonth->setText(date.month() == 1 ? QStringLiteral("-") : QString::number(date.month() - 1));
    IncMonth->setText(date.month() == 12 ? QStringLiteral("-") : QString::number(date.month() + 1));
    DecYear->setText(QString::number(date.year() - 1));
    IncYear->setText(QString::number(date.year() + 1));

    ReadM();

    setLabelText(CalDateDisp, text);
    setLabelText(TotMessDisp, QString::number(TotMess) + QStringLiteral(" messages"));
    setLabelText(TodMessTotDisp, QString::number(TodMessTot) + QStringLiteral(" for today"));
    PrintBut->setVisible(TodMessTot > 0);
}

// The step buttons only set the calendar; its change notice does the refresh.
void TMF::DecMonthClick() { Cal->setMonth(Cal->month() - 1); }
void TMF::IncMonthClick() { Cal->setMonth(Cal->month() + 1); }
void TMF::DecYearClick() { Cal->setYear(Cal->year() - 1); }
void TMF::IncYearClick() { Cal->setYear(Cal->year() + 1); }
void TMF::TodayButClick() { Cal->setDate(clock().now().date()); }
void TMF::ShowCalClick() { CalVis->setVisible(CalVis->isHidden()); }
