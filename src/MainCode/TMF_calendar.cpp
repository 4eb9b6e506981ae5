// The calendar panel of the Today page: the refresh after every move of its
// date, and the Today and Date>> buttons.
#include "TMF.h"

#include "PlainWidgets.h"

#include <QLabel>
#include <QPushButton>

using namespace qd;

void TMF::CalChange()
{
    const QDate date = Cal->date();
    CalVis->showDate(m_forms);

    ReadM();

    setLabelText(CalDateDisp, m_forms.dateText(date));
    setLabelText(TotMessDisp, QString::number(m_core.messages.TotMess()) + QStringLiteral(" messages"));
    setLabelText(TodMessTotDisp, QString::number(m_core.TodMessTot()) + QStringLiteral(" for today"));
    PrintBut->setVisible(m_core.TodMessTot() > 0);
}

// The Today button only sets the calendar; its change notice does the refresh.
void TMF::TodayButClick() { Cal->setDate(clock().now().date()); }
void TMF::ShowCalClick() { CalVis->setVisible(CalVis->isHidden()); }
