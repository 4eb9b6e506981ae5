// The calendar panel of the Today page: the refresh after every move of its
// date, and the Today and Date>> buttons. The session holds the date; the
// calendar shows it.
#include "TMF.h"

#include "PlainWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

using namespace qd;

void TMF::CalChange()
{
    m_session.setDate(Cal->date());
}

void TMF::dateChanged(QDate date)
{
    if (Cal->date() != date) {
        const QSignalBlocker quiet(Cal);
        Cal->setDate(date);
    }
    CalVis->showDate(forms());
}

void TMF::dayCounted(const DayMessages &day)
{
    setLabelText(CalDateDisp, forms().dateText(day.date));
    setLabelText(TotMessDisp, QString::number(day.total()) + QStringLiteral(" messages"));
    setLabelText(TodMessTotDisp, QString::number(day.due()) + QStringLiteral(" for today"));
    PrintBut->setVisible(day.due() > 0);
}

// The Today button only sets the calendar; its change notice does the refresh.
void TMF::TodayButClick() { Cal->setDate(clock().now().date()); }
void TMF::ShowCalClick() { CalVis->setVisible(CalVis->isHidden()); }
