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
    setStepCaptions(date, DecMonth, IncMonth, DecYear, IncYear);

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
